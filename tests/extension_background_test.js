// The extension's background logic against a model of a browser: which
// page it reports for which events, what it leaves unsent, the https option
// and the reconnection to a host that went away. The real browsers are the
// end-to-end tests' part; this pins the rules down case by case.
//   node --test tests/extension_background_test.js
"use strict";

const test = require("node:test");
const assert = require("node:assert/strict");
const path = require("node:path");

const vm = require("node:vm");
const fs = require("node:fs");

const {
  createPageWatch,
  HOST_NAME,
  OPTION_DEFAULTS,
  CANCELLED_START_MS,
  CANCELLED_START_POLL_MS,
  RECONNECT_FIRST_MS,
  RECONNECT_LONGEST_MS,
  FOCUS_POLL_MS,
  FOCUS_SETTLE_MS,
  URL_LIMIT,
  TITLE_LIMIT,
  wellFormed,
} = require(path.join(__dirname, "..", "extension", "background.js"));

const WINDOW_ID_NONE = -1;

class Event {
  constructor() {
    this.listeners = [];
    this.registrations = []; // what each listener asked for beside itself
  }
  addListener(listener, ...rest) {
    this.listeners.push(listener);
    this.registrations.push(rest);
  }
  fire(...args) {
    for (const listener of this.listeners) listener(...args);
  }
}

// A browser with windows of tabs, the one focused last, a native host that
// records what reaches it, local and session storage (none with
// `noSession`, as in an older browser) and a clock the test moves.
class FakeBrowser {
  constructor({ windows, focused, stored = {}, noSession = false, family = "chromium",
    proxyMode = "system" }) {
    this.family = family; // how the browser tells of proxies: Chromium's setting, Firefox's per response
    this.proxyMode = proxyMode;
    this.nextRequestId = 1;
    this.tabUpdates = []; // what the extension asked tabs.update to do
    this.windows = windows; // {id: [{id, url, title, active}]}
    this.focused = focused; // what the browser itself calls the last focused
    this.hasFocus = false; // whether that window has the focus now
    this.focusTimes = []; // focusedAt of each message taken, in order
    this.stored = { ...stored };
    this.session = {};
    this.ports = [];
    this.timers = [];
    this.time = 0;
    this.slowQueries = null; // when an array, queries wait in it
    const events = (...names) => Object.fromEntries(names.map((n) => [n, new Event()]));
    const browser = this;
    this.api = {
      runtime: {
        lastError: undefined,
        connectNative(name) {
          const port = { name, messages: [], open: true, onDisconnect: new Event() };
          port.postMessage = (message) => {
            if (!port.open) throw new Error("Attempt to postMessage on disconnected port");
            port.messages.push(structuredClone(message));
          };
          browser.ports.push(port);
          return port;
        },
      },
      tabs: {
        ...events("onActivated", "onUpdated", "onRemoved", "onAttached", "onReplaced"),
        query: (query) => this.query(query),
        update: async (tabId, change) => {
          this.tabUpdates.push([tabId, change]);
        },
      },
      windows: {
        WINDOW_ID_NONE,
        ...events("onFocusChanged", "onRemoved"),
        getLastFocused: async () => ({ id: this.focused, focused: this.hasFocus }),
      },
      storage: {
        local: { get: async (defaults) => ({ ...defaults, ...this.stored }) },
        session: {
          get: async (defaults) => ({ ...defaults, ...this.session }),
          set: async (items) => Object.assign(this.session, structuredClone(items)),
        },
        onChanged: new Event(),
      },
      webRequest: events("onBeforeRequest", "onBeforeRedirect", "onResponseStarted",
        "onCompleted", "onErrorOccurred"),
    };
    if (family === "chromium") {
      this.api.proxy = {
        settings: {
          get: async () => ({ levelOfControl: "controllable_by_this_extension",
            value: { mode: this.proxyMode } }),
          onChange: new Event(),
        },
      };
    }
    if (noSession) delete this.api.storage.session;
    this.clock = {
      setTimeout: (f, ms) => this.timers.push({ at: this.time + ms, f }),
      now: () => this.time,
    };
  }

  query({ active, windowId, lastFocusedWindow }) {
    let tabs;
    if (active === undefined && windowId === undefined && !lastFocusedWindow) {
      tabs = Object.values(this.windows).flat().map((t) => ({ ...t })); // every tab
    } else {
      assert.equal(active, true);
      const id = lastFocusedWindow ? this.focused : windowId;
      tabs = (this.windows[id] || []).filter((t) => t.active).map((t) => ({ ...t }));
    }
    if (this.slowQueries === null) return Promise.resolve(tabs);
    return new Promise((resolve) => this.slowQueries.push(() => resolve(tabs)));
  }

  get port() {
    return this.ports[this.ports.length - 1];
  }

  // Everything the host received on its current port, emptied; the focus
  // times go to focusTimes, since most cases are about the page alone.
  take() {
    const messages = this.port.messages;
    this.port.messages = [];
    return messages.map(({ focusedAt, ...rest }) => {
      this.focusTimes.push(focusedAt);
      return rest;
    });
  }

  activate(windowId, tabId) {
    for (const tab of this.windows[windowId]) tab.active = tab.id === tabId;
    this.api.tabs.onActivated.fire({ tabId, windowId });
  }

  update(windowId, tabId, change) {
    const tab = this.windows[windowId].find((t) => t.id === tabId);
    Object.assign(tab, change);
    this.api.tabs.onUpdated.fire(tabId, change, { ...tab });
  }

  focus(windowId) {
    if (windowId !== WINDOW_ID_NONE) this.focused = windowId;
    this.hasFocus = windowId !== WINDOW_ID_NONE;
    this.api.windows.onFocusChanged.fire(windowId);
  }

  closeWindow(windowId, nowFocused) {
    delete this.windows[windowId];
    this.focused = nowFocused;
    this.api.windows.onRemoved.fire(windowId);
  }

  // The main frame's response in tab `tabId`, as the browser tells of it:
  // Firefox adds the proxy it used (null for none) and gives a cached
  // response no address; Chromium keeps the address it once had.
  respond(tabId, url, { ip = "10.0.0.1", fromCache = false, proxy = null, event = "onResponseStarted" } = {}) {
    const details = { requestId: String(this.nextRequestId++), tabId, frameId: 0, type: "main_frame",
      url, ip, fromCache, statusCode: 200 };
    if (this.family === "firefox") {
      details.proxyInfo = proxy ? { host: "127.0.0.30", port: 3128, type: proxy } : null;
      if (fromCache) details.ip = null;
    }
    this.api.webRequest[event].fire(details);
    return details.requestId;
  }

  // What Chromium's proxy setting turns to, told by its event.
  setProxyMode(mode) {
    this.proxyMode = mode;
    this.api.proxy.settings.onChange.fire({ levelOfControl: "controllable_by_this_extension",
      value: { mode } });
  }

  hostGone() {
    this.port.open = false;
    this.port.onDisconnect.fire(this.port);
  }

  // Chromium stops the extension's service worker: its timers and
  // listeners go with it; storage stays.
  stopWorker() {
    this.timers = [];
    for (const area of [this.api.tabs, this.api.windows, this.api.storage]) {
      for (const value of Object.values(area)) if (value instanceof Event) value.listeners = [];
    }
  }

  // Moves the clock on, running the timers that fall due.
  async advance(ms) {
    const until = this.time + ms;
    for (;;) {
      this.timers.sort((a, b) => a.at - b.at);
      if (this.timers.length === 0 || this.timers[0].at > until) break;
      const timer = this.timers.shift();
      this.time = timer.at;
      timer.f();
      await settle();
    }
    this.time = until;
  }
}

// Lets every pending promise of the watch run.
async function settle() {
  for (let i = 0; i < 10; i++) await new Promise((resolve) => setImmediate(resolve));
}

// An install that never touched the option has it on.
const page = (url, title) => ({ url, title, httpsAsHttp: true });
const A = page("http://a.test/", "A");
const B = page("http://b.test/", "B");
const C = page("http://c.test/", "C");

// Window 1 has tabs 11 (A, in front) and 12 (B); window 2 has tab 21 (C).
function twoWindows(options = {}) {
  const browser = new FakeBrowser({
    windows: {
      1: [
        { id: 11, ...A, active: true },
        { id: 12, ...B, active: false },
      ],
      2: [{ id: 21, ...C, active: true }],
    },
    focused: 1,
    ...options,
  });
  return browser;
}

async function started(browser) {
  createPageWatch(browser.api, browser.clock).start();
  await settle();
  return browser;
}

test("connects to the host by its name and reports the page in front", async () => {
  const browser = await started(twoWindows());
  assert.equal(browser.ports.length, 1);
  assert.equal(browser.port.name, HOST_NAME);
  assert.deepEqual(browser.take(), [page(A.url, A.title)]);
});

test("each change of the page in front is sent once, and nothing else", async (t) => {
  // [what happens, what the host receives]
  const cases = [
    ["another tab of the window", (b) => b.activate(1, 12), [B]],
    ["the same tab activated again", (b) => b.activate(1, 11), []],
    ["the front tab navigates", (b) => b.update(1, 11, { url: "http://d.test/" }),
      [page("http://d.test/", A.title)]],
    ["the front tab's title changes", (b) => b.update(1, 11, { title: "A2" }),
      [page(A.url, "A2")]],
    ["only the front tab's icon changes", (b) => b.update(1, 11, { favIconUrl: "x.png" }), []],
    ["a tab behind the front one navigates", (b) => b.update(1, 12, { url: "http://e.test/" }),
      []],
    ["the other window comes to the front", (b) => b.focus(2), [C]],
    ["the focus goes to no browser window", (b) => b.focus(WINDOW_ID_NONE), []],
  ];
  for (const [what, act, expected] of cases) {
    await t.test(what, async () => {
      const browser = await started(twoWindows());
      browser.take();
      act(browser);
      await settle();
      assert.deepEqual(browser.take(), expected);
    });
  }
});

test("a focus change to no browser window keeps the window used last", async () => {
  const browser = await started(twoWindows());
  browser.take();
  browser.focus(2);
  await settle();
  browser.focus(WINDOW_ID_NONE);
  // The browser's own notion of the last focused window may move on (a
  // devtools or other window); the page reported is still window 2's.
  browser.focused = 1;
  browser.update(2, 21, { title: "C2" });
  await settle();
  assert.deepEqual(browser.take(), [C, page(C.url, "C2")]);
});

test("closing windows and tabs", async (t) => {
  await t.test("the window in front closes: the one focused next is reported", async () => {
    const browser = await started(twoWindows());
    browser.focus(2);
    await settle();
    browser.take();
    browser.closeWindow(2, 1);
    await settle();
    assert.deepEqual(browser.take(), [A]);
  });
  await t.test("the last window closes: an empty address says there is no page", async () => {
    const browser = await started(twoWindows());
    browser.closeWindow(2, 1);
    browser.closeWindow(1, null);
    await settle();
    assert.deepEqual(browser.take(), [A, page("", "")]);
  });
  await t.test("the front tab closes: its neighbour is reported", async () => {
    const browser = await started(twoWindows());
    browser.take();
    browser.windows[1] = [{ id: 12, ...B, active: true }];
    browser.api.tabs.onRemoved.fire(11, { windowId: 1, isWindowClosing: false });
    await settle();
    assert.deepEqual(browser.take(), [B]);
  });
});

test("the https option", async (t) => {
  await t.test("on unless the person turned it off", async () => {
    assert.equal(OPTION_DEFAULTS.httpsAsHttp, true);
    const untouched = await started(twoWindows());
    assert.deepEqual(untouched.take(), [{ ...A, httpsAsHttp: true }]);
  });
  await t.test("stored as off, the first message already carries it", async () => {
    const browser = await started(twoWindows({ stored: { httpsAsHttp: false } }));
    assert.deepEqual(browser.take(), [{ ...A, httpsAsHttp: false }]);
  });
  await t.test("turned off and on: the page in front is sent again each time", async () => {
    const browser = await started(twoWindows());
    browser.take();
    for (const on of [false, true]) {
      browser.api.storage.onChanged.fire({ httpsAsHttp: { newValue: on } }, "local");
      await settle();
      assert.deepEqual(browser.take(), [{ ...A, httpsAsHttp: on }]);
    }
  });
  await t.test("other storage areas and keys change nothing", async () => {
    const browser = await started(twoWindows());
    browser.take();
    browser.api.storage.onChanged.fire({ httpsAsHttp: { newValue: false } }, "sync");
    browser.api.storage.onChanged.fire({ other: { newValue: 1 } }, "local");
    await settle();
    assert.deepEqual(browser.take(), []);
  });
});

// What a hostile page can put in its address and title: cut to a bounded
// size, and never a lone surrogate, which the host's UTF-8 cannot hold.
test("what a page makes of its address and title is bounded and well formed", async (t) => {
  const long = "x".repeat(1200000);
  const cases = [
    ["a long hash", { url: "http://a.test/#" + long, title: "A" },
      { url: ("http://a.test/#" + long).slice(0, URL_LIMIT), title: "A" }],
    ["a long title", { url: A.url, title: long }, { url: A.url, title: long.slice(0, TITLE_LIMIT) }],
    ["a lone high surrogate", { url: A.url, title: "x\ud800y" }, { url: A.url, title: "x\ufffdy" }],
    ["a lone low surrogate first", { url: A.url, title: "\udc00y" }, { url: A.url, title: "\ufffdy" }],
    ["a pair stays", { url: A.url, title: "\ud83d\ude00" }, { url: A.url, title: "\ud83d\ude00" }],
    ["a pair cut at the limit",
      { url: A.url, title: "t".repeat(TITLE_LIMIT - 1) + "\ud83d\ude00" },
      { url: A.url, title: "t".repeat(TITLE_LIMIT - 1) + "\ufffd" }],
  ];
  for (const [what, change, sent] of cases) {
    await t.test(what, async () => {
      const browser = await started(twoWindows());
      browser.take();
      browser.update(1, 11, change);
      await settle();
      assert.deepEqual(browser.take(), [page(sent.url, sent.title)]);
    });
  }
});

test("the rule for browsers without toWellFormed is the same", () => {
  const samples = ["", "plain", "x\ud800y", "\udc00", "\ud800", "\ud800\ud800\udc00",
    "\udc00\ud800", "\ud83d\ude00", "a\udfff\ud83d\ude00\ud800"];
  const own = String.prototype.toWellFormed;
  const expected = samples.map((text) => own.call(text));
  delete String.prototype.toWellFormed;
  try {
    assert.deepEqual(samples.map(wellFormed), expected);
  } finally {
    String.prototype.toWellFormed = own;
  }
});

test("a slow answer about an older page never overwrites a newer one", async () => {
  const browser = await started(twoWindows());
  browser.take();
  browser.slowQueries = [];
  browser.activate(1, 12); // asks about window 1: B
  await settle();
  browser.focus(2); // asks about window 2: C
  await settle();
  const [older, newer] = browser.slowQueries.splice(0);
  newer();
  await settle();
  older();
  await settle();
  assert.deepEqual(browser.take(), [C]);
});

test("a host that goes away is started again, with a bounded back-off", async (t) => {
  await t.test("reconnects after the first delay and sends the page again", async () => {
    const browser = await started(twoWindows());
    browser.hostGone();
    await browser.advance(RECONNECT_FIRST_MS - 1);
    assert.equal(browser.ports.length, 1, "reconnected before the delay");
    await browser.advance(1);
    assert.equal(browser.ports.length, 2);
    assert.deepEqual(browser.take(), [A]);
  });
  await t.test("delays double up to the longest, then stay there", async () => {
    const browser = await started(twoWindows());
    const delays = [];
    for (let i = 0; i < 9; i++) {
      const lostAt = browser.time;
      const count = browser.ports.length;
      browser.hostGone();
      while (browser.ports.length === count) await browser.advance(RECONNECT_FIRST_MS / 2);
      delays.push(browser.time - lostAt);
    }
    const expected = [];
    for (let d = RECONNECT_FIRST_MS; expected.length < 9; d = Math.min(d * 2, RECONNECT_LONGEST_MS))
      expected.push(d);
    assert.deepEqual(delays, expected);
    assert.equal(delays[delays.length - 1], RECONNECT_LONGEST_MS);
  });
  await t.test("a connection that lived long starts the back-off afresh", async () => {
    const browser = await started(twoWindows());
    for (let i = 0; i < 4; i++) {
      browser.hostGone();
      await browser.advance(RECONNECT_LONGEST_MS);
    }
    await browser.advance(5 * 60 * 1000);
    const count = browser.ports.length;
    browser.hostGone();
    await browser.advance(RECONNECT_FIRST_MS);
    assert.equal(browser.ports.length, count + 1);
  });
  await t.test("nothing is sent while the host is away", async () => {
    const browser = await started(twoWindows());
    browser.hostGone();
    browser.activate(1, 12);
    await settle();
    assert.deepEqual(browser.take(), [A]);
    await browser.advance(RECONNECT_FIRST_MS);
    assert.deepEqual(browser.take(), [B]);
  });
});

// The host compares focus times with the other browsers' hosts: each time a
// window of ours gets the focus, and keeps it for FOCUS_SETTLE_MS, the time
// is new; a host that is new hears of a focus when a window of ours has it
// now, or of the one the browser had last.
test("tells the host when a window of this browser got the focus", async (t) => {
  // The watch looks every FOCUS_POLL_MS from the start; these cases move
  // the clock in whole looks, so each look comes at a multiple of it.
  const LOOK = FOCUS_POLL_MS;

  await t.test("a new host hears the time once a window has kept the focus", async () => {
    for (const hasFocus of [false, true]) {
      const browser = twoWindows();
      browser.time = 5000;
      browser.hasFocus = hasFocus;
      await started(browser);
      await browser.advance(20 * LOOK);
      browser.take();
      assert.deepEqual(browser.focusTimes, hasFocus ? [0, 5000] : [0], `focus now: ${hasFocus}`);
    }
  });

  await t.test("each focus of a window is a new time; focus leaving keeps it", async () => {
    const browser = await started(twoWindows());
    await browser.advance(28 * LOOK);
    browser.take();
    browser.focus(2);
    await settle();
    await browser.advance(4 * LOOK);
    browser.focus(WINDOW_ID_NONE);
    await settle();
    await browser.advance(4 * LOOK);
    browser.focus(1);
    await settle();
    await browser.advance(LOOK);
    const C2 = page(C.url, C.title);
    const A2 = page(A.url, A.title);
    assert.deepEqual(browser.take(), [C2, C2, A2, A2]);
    assert.deepEqual(browser.focusTimes, [0, 0, 7000, 7000, 9000]);
  });

  // Chromium on X11 often fires no event when its window gets the focus
  // back from another program; the browser still knows it.
  await t.test("a focus that no event told of is found at the next look", async () => {
    const browser = await started(twoWindows());
    browser.take();
    await browser.advance(28 * LOOK);
    browser.hasFocus = true; // the focus came back: no event
    await browser.advance(LOOK); // found, at 7250
    await browser.advance(LOOK); // and still there: it counts
    assert.deepEqual(browser.take(), [page(A.url, A.title)]);
    assert.deepEqual(browser.focusTimes.slice(-1), [7000 + LOOK]);
    // Kept: nothing more to send while it stays.
    await browser.advance(3000);
    assert.deepEqual(browser.take(), []);
    browser.hasFocus = false; // away again, and back, still without events
    await browser.advance(LOOK);
    browser.hasFocus = true;
    await browser.advance(2 * LOOK);
    assert.deepEqual(browser.take(), [page(A.url, A.title)]);
    assert.deepEqual(browser.focusTimes.slice(-1), [10000 + 4 * LOOK]);
    // Another window of ours found in front: its page goes at once, its
    // focus once it has lasted.
    browser.hasFocus = false;
    await browser.advance(LOOK);
    browser.focused = 2;
    browser.hasFocus = true;
    await browser.advance(LOOK);
    assert.deepEqual(browser.take(), [page(C.url, C.title)]);
    assert.deepEqual(browser.focusTimes.slice(-1), [10000 + 4 * LOOK]);
    await browser.advance(LOOK);
    assert.deepEqual(browser.take(), [page(C.url, C.title)]);
    assert.deepEqual(browser.focusTimes.slice(-1), [10000 + 7 * LOOK]);
  });

  // What Chromium on X11 tells while the person goes to another program:
  // each would be a gain after the other program's, and the browser behind
  // would answer for the one in front.
  await t.test("a focus that does not last is no gain", async (t) => {
    const cases = [
      // Ctrl+T: the browser tells of no window of its own focused, though
      // its window keeps the focus; the person goes to another program,
      // and the next look still finds the window focused.
      ["a look that still finds the window focused", (b) => {
        b.api.windows.onFocusChanged.fire(WINDOW_ID_NONE);
      }],
      // A New Tab by the keyboard: the browser activates its window on its
      // own just as the other program takes the focus.
      ["a focus event of a window", (b) => b.focus(1)],
    ];
    for (const [what, blip] of cases) {
      await t.test(what, async () => {
        const browser = await started(twoWindows());
        await browser.advance(4 * LOOK);
        browser.focus(1);
        await settle();
        await browser.advance(4 * LOOK); // the person's own focus, at 1000
        browser.take();
        assert.deepEqual(browser.focusTimes.slice(-1), [1000]);
        // Just before a look, which comes during the switch, sooner than
        // a gain settles.
        await browser.advance(2 * LOOK + LOOK - FOCUS_SETTLE_MS / 2);
        blip(browser);
        await settle();
        await browser.advance(LOOK);
        browser.hasFocus = false; // the other program has the focus now
        await browser.advance(8 * LOOK);
        browser.take();
        assert.ok(browser.focusTimes.every((time) => time <= 1000), `${browser.focusTimes}`);
      });
    }
  });

  // A host started again (the old one crashed, or was updated) while the
  // browser is behind hears when the browser had the focus last: as a
  // browser never used it would take the window from the one used after.
  // Window 2 focused at 7000 and kept, then another program's window in
  // front, and the host goes away.
  async function focusedThenHostGone(browser) {
    await browser.advance(28 * LOOK);
    browser.focus(2);
    await settle();
    await browser.advance(4 * LOOK);
    browser.focus(WINDOW_ID_NONE);
    await settle();
    await browser.advance(LOOK);
    browser.take();
    browser.hostGone();
  }

  await t.test("a host started again hears the focus the old one heard of", async () => {
    for (const noSession of [false, true]) {
      const browser = await started(twoWindows({ noSession }));
      await focusedThenHostGone(browser);
      await browser.advance(RECONNECT_FIRST_MS);
      browser.take();
      assert.deepEqual(browser.focusTimes.slice(-1), [7000], `without session storage: ${noSession}`);
    }
  });

  // Chromium stops an idle service worker (one waiting to reconnect a host
  // that went away) and starts it again at the next event: the new one
  // keeps the time from session storage.
  await t.test("a service worker started again keeps the focus time", async () => {
    const browser = await started(twoWindows());
    await focusedThenHostGone(browser);
    await browser.advance(40 * LOOK);
    browser.stopWorker();
    await started(browser);
    browser.take();
    assert.deepEqual(browser.focusTimes.slice(-1), [7000]);
  });
});

// -- the address watch ------------------------------------------------------

// What the host hears of the response that brought the page in front: the
// connection of the last message, or null when it carries none.
function lastConnection(browser) {
  const messages = browser.take();
  assert.ok(messages.length > 0, "nothing was sent");
  return messages[messages.length - 1].connection || null;
}

// Tab 11 of window 1 navigates to `url`: the tab shows the new document,
// as tabs.onUpdated tells.
function shows(browser, url, title = "T") {
  browser.update(1, 11, { url, title });
}

test("listens to main frames alone, on every site, never holding a request", async () => {
  const browser = await started(twoWindows());
  for (const event of ["onResponseStarted", "onErrorOccurred"]) {
    const { registrations } = browser.api.webRequest[event];
    assert.equal(registrations.length, 1, event);
    assert.deepEqual(registrations[0], [{ urls: ["<all_urls>"], types: ["main_frame"] }], event);
  }
  for (const event of ["onBeforeRequest", "onBeforeRedirect", "onCompleted"])
    assert.equal(browser.api.webRequest[event].listeners.length, 0, event);
});

// Each case: the steps after the page in front (tab 11, A) is reported,
// in the order the browser takes them, and the connection the host hears
// of last.
test("the response that brought the document in front, in every order the browsers use",
  async (t) => {
    const D = "http://d.test/page";
    const cases = [
      ["Chromium: the response, then the document",
        (b) => { b.respond(11, D, { ip: "10.0.0.4" }); shows(b, D); },
        { ip: "10.0.0.4", fromCache: false, proxySetting: "system" }],
      ["Firefox: the document, then its response (a report before its address)",
        (b) => { shows(b, D); b.respond(11, D, { ip: "10.0.0.4" }); },
        { ip: "10.0.0.4", fromCache: false, proxy: "direct" }, "firefox"],
      ["Firefox through a proxy",
        (b) => { b.respond(11, D, { ip: "127.0.0.30", proxy: "http" }); shows(b, D); },
        { ip: "127.0.0.30", fromCache: false, proxy: "http" }, "firefox"],
      ["a redirect: the final server's response, not the first's",
        (b) => {
          b.api.webRequest.onBeforeRedirect.fire({ requestId: "9", tabId: 11, url: "http://r.test/",
            ip: "10.0.0.9", redirectUrl: D });
          b.respond(11, D, { ip: "10.0.0.4" });
          shows(b, D);
        },
        { ip: "10.0.0.4", fromCache: false, proxySetting: "system" }],
      ["Chromium's cache keeps the old address; the host is told it is cached",
        (b) => { b.respond(11, D, { ip: "10.0.0.4", fromCache: true }); shows(b, D); },
        { ip: "10.0.0.4", fromCache: true, proxySetting: "system" }],
      ["Firefox's cache gives no address",
        (b) => { b.respond(11, D, { fromCache: true }); shows(b, D); },
        { ip: "", fromCache: true, proxy: "direct" }, "firefox"],
      ["an error page: a response without an address",
        (b) => { b.respond(11, D, { ip: null, event: "onErrorOccurred" }); shows(b, D); },
        { ip: "", fromCache: false, proxySetting: "system" }],
      ["a service worker answers: no response at all",
        (b) => shows(b, D), null],
      ["a service worker answers after a response for another page",
        (b) => { b.respond(11, "http://e.test/", { ip: "10.0.0.5" }); shows(b, D); }, null],
      ["back to a page from the back/forward cache: no response, though it had one",
        (b) => {
          b.respond(11, D, { ip: "10.0.0.4" });
          shows(b, D);
          b.respond(11, "http://e.test/", { ip: "10.0.0.5" });
          shows(b, "http://e.test/");
          shows(b, D);
        },
        null],
      ["the page changes its fragment: the same document",
        (b) => { b.respond(11, D, { ip: "10.0.0.4" }); shows(b, D); shows(b, D + "#part"); },
        { ip: "10.0.0.4", fromCache: false, proxySetting: "system" }],
      ["the page changes its own path (history.pushState): no response for it",
        (b) => { b.respond(11, D, { ip: "10.0.0.4" }); shows(b, D); shows(b, "http://d.test/other"); },
        null],
      ["the page loaded again: its new response",
        (b) => {
          b.respond(11, D, { ip: "10.0.0.4" });
          shows(b, D);
          b.respond(11, D, { ip: "10.0.0.6" });
        },
        { ip: "10.0.0.6", fromCache: false, proxySetting: "system" }],
      ["Chromium: a new tab's response, the tab in front still empty, then its document",
        async (b) => {
          b.windows[1].push({ id: 13, url: "", pendingUrl: D, title: "", active: false });
          b.respond(13, D, { ip: "10.0.0.4" });
          b.activate(1, 13); // the new tab in front before its document came
          await settle();
          b.update(1, 13, { url: D, title: "T" });
        },
        { ip: "10.0.0.4", fromCache: false, proxySetting: "system" }],
      ["another tab's response changes nothing here",
        (b) => { b.respond(12, D, { ip: "10.0.0.7" }); shows(b, D); }, null],
      ["a response of no tab (the browser's own) is not kept",
        (b) => { b.respond(-1, D, { ip: "10.0.0.7" }); shows(b, D); }, null],
    ];
    for (const [what, act, expected, family = "chromium"] of cases) {
      await t.test(what, async () => {
        const browser = await started(twoWindows({ family }));
        browser.take();
        await act(browser);
        await settle();
        const connection = lastConnection(browser);
        if (connection) delete connection.id;
        assert.deepEqual(connection, expected);
      });
    }
  });

test("a tab in the background takes its response when it comes to the front", async () => {
  const browser = await started(twoWindows());
  browser.take();
  browser.respond(12, "http://b2.test/", { ip: "10.0.0.8" });
  browser.update(1, 12, { url: "http://b2.test/" }); // behind: nothing sent
  await settle();
  assert.deepEqual(browser.take(), []);
  browser.activate(1, 12);
  await settle();
  assert.equal(lastConnection(browser).ip, "10.0.0.8");
});

// Chromium puts a prerendered page in place of the tab the person had:
// the new tab's own response stands, the old tab's is forgotten.
test("a tab replaced by another keeps the new tab's response", async () => {
  const browser = await started(twoWindows());
  browser.take();
  browser.respond(31, "http://p.test/", { ip: "10.0.0.9" });
  browser.windows[1] = [{ id: 31, url: "http://p.test/", title: "P", active: true },
    { id: 12, ...B, active: false }];
  browser.api.tabs.onReplaced.fire(31, 11);
  await settle();
  assert.equal(lastConnection(browser).ip, "10.0.0.9");
  // A response still coming for the old tab's id leads nowhere.
  browser.respond(11, "http://p.test/", { ip: "10.0.0.10" });
  await settle();
  assert.deepEqual(browser.take(), []);
});

test("Chromium's proxy setting goes with each response", async (t) => {
  const D = "http://d.test/";
  await t.test("as read at start", async () => {
    const browser = await started(twoWindows({ proxyMode: "direct" }));
    browser.take();
    browser.respond(11, D);
    shows(browser, D);
    await settle();
    assert.equal(lastConnection(browser).proxySetting, "direct");
  });
  await t.test("a proxy set later: what was kept counts as told nothing, new ones carry it",
    async () => {
      const browser = await started(twoWindows({ proxyMode: "direct" }));
      browser.respond(11, D);
      shows(browser, D);
      await settle();
      browser.take();
      browser.setProxyMode("fixed_servers");
      await settle();
      assert.equal("proxySetting" in lastConnection(browser), false);
      // Back to direct: the responses of the proxy's time stay suspect.
      browser.setProxyMode("direct");
      await settle();
      assert.deepEqual(browser.take(), []);
      browser.respond(11, "http://e.test/");
      shows(browser, "http://e.test/");
      await settle();
      assert.equal(lastConnection(browser).proxySetting, "direct");
    });
  await t.test("a response before the setting is known says nothing of it", async () => {
    const browser = twoWindows();
    let answer;
    browser.api.proxy.settings.get = () => new Promise((resolve) => { answer = resolve; });
    await started(browser);
    browser.take();
    browser.respond(11, D);
    shows(browser, D);
    await settle();
    assert.equal("proxySetting" in lastConnection(browser), false);
    answer({ value: { mode: "system" } });
    await settle();
  });
});

test("without the webRequest permission the pages are reported as before", async () => {
  const browser = twoWindows();
  delete browser.api.webRequest;
  await started(browser);
  assert.deepEqual(browser.take(), [A]);
  browser.activate(1, 12);
  await settle();
  assert.deepEqual(browser.take(), [B]);
});

// -- the options page -------------------------------------------------------

// options.js in a page of its own: a switch, a status line and the
// extension's local storage holding `stored`.
async function optionsPage(stored) {
  const elements = {
    httpsAsHttp: { checked: false, disabled: true, listeners: {}, addEventListener(type, f) {
      this.listeners[type] = f;
    } },
    status: { textContent: "" },
  };
  const saved = [];
  const context = {
    document: { getElementById: (id) => elements[id], body: { dataset: {} } },
    chrome: { storage: { local: {
      get: async (defaults) => ({ ...defaults, ...stored }),
      set: async (values) => { saved.push(values); },
    } } },
  };
  vm.runInNewContext(fs.readFileSync(path.join(__dirname, "..", "extension", "options.js"),
    "utf8"), context);
  await settle();
  return { box: elements.httpsAsHttp, status: elements.status, body: context.document.body, saved };
}

test("the options page shows the stored choice, on when none was stored", async (t) => {
  for (const [what, stored, checked] of [["nothing stored", {}, true],
    ["turned off", { httpsAsHttp: false }, false], ["turned on", { httpsAsHttp: true }, true]]) {
    await t.test(what, async () => {
      const page = await optionsPage(stored);
      assert.equal(page.box.checked, checked);
      assert.equal(page.box.disabled, false);
      assert.equal(page.body.dataset.loaded, "true");
    });
  }
  await t.test("a click stores the choice and says so", async () => {
    const page = await optionsPage({});
    page.box.checked = false;
    page.box.listeners.change();
    await settle();
    // Made in the page's own realm: compared as the JSON the storage keeps.
    assert.deepEqual(JSON.parse(JSON.stringify(page.saved)), [{ httpsAsHttp: false }]);
    assert.equal(page.status.textContent, "Saved");
  });
});

// Chromium cancels the navigations in flight when it loads an extension
// that may watch requests, which --load-extension does after the start-up
// tabs began to load: such a tab stays empty with its address pending.
test("a start-up tab whose navigation the browser cancelled is loaded again, once",
  async (t) => {
    const cancelled = (id, pendingUrl = "http://start.test/") =>
      ({ id, url: "", pendingUrl, title: "", status: "complete", active: false });
    await t.test("found at start", async () => {
      const browser = twoWindows();
      browser.windows[2].push(cancelled(22), cancelled(23, "chrome://newtab/"),
        { ...cancelled(24), url: "http://loaded.test/" }, { ...cancelled(25), status: "loading" });
      await started(browser);
      assert.deepEqual(browser.tabUpdates, [[22, { url: "http://start.test/" }]]);
    });
    await t.test("cancelled a moment after the start, with no event to tell of it", async () => {
      const browser = twoWindows();
      const tab = { ...cancelled(26), status: "loading" };
      browser.windows[2].push(tab);
      await started(browser);
      await browser.advance(3 * CANCELLED_START_POLL_MS);
      assert.deepEqual(browser.tabUpdates, []);
      tab.status = "complete"; // the browser cancelled it
      await browser.advance(CANCELLED_START_POLL_MS);
      await browser.advance(5 * CANCELLED_START_POLL_MS);
      assert.deepEqual(browser.tabUpdates, [[26, { url: "http://start.test/" }]]);
    });
    await t.test("no longer looked for once the watch is no longer new", async () => {
      const browser = twoWindows();
      const tab = { ...cancelled(27), status: "loading" };
      browser.windows[2].push(tab);
      await started(browser);
      await browser.advance(CANCELLED_START_MS + CANCELLED_START_POLL_MS);
      tab.status = "complete";
      await browser.advance(10 * CANCELLED_START_POLL_MS);
      assert.deepEqual(browser.tabUpdates, []);
    });
  });
