// Tells Korvalin's native host which page the browser has in front: the
// active tab of the browser window that had the focus last. The host keeps
// the latest message and serves it to Korvalin, so every change of that page
// (another tab, another window, a navigation, a new title, a closed tab or
// window) is sent as it happens, and nothing is sent when nothing changed.
"use strict";

const HOST_NAME = "korvalin.browser_host";

// Should the host go away (it crashed, or was replaced by an update), ask the
// browser to start it again: after 1 s, then doubling up to a minute, so that
// a host that cannot start costs one attempt a minute, not a busy loop.
const RECONNECT_FIRST_MS = 1000;
const RECONNECT_LONGEST_MS = 60000;
// A connection that lived this long was a working host: the next loss starts
// the back-off from the beginning again.
const HEALTHY_CONNECTION_MS = 30000;

const OPTION_DEFAULTS = { httpsAsHttp: false };

// How often the browser is asked whether one of its windows has the focus.
// Chromium on X11 tells of a window getting the focus back from another
// program only now and then, though windows.getLastFocused() knows it. A
// quarter of Korvalin's tick, so that a visit to another window that the
// window showed is not missed.
const FOCUS_POLL_MS = 250;

// How long a window of ours must keep the focus before its gain counts.
// While another program's window takes the focus, Chromium on X11 still
// calls its own window focused for some ms, and a New Tab opened with
// Ctrl+T makes it tell of its window losing and getting the focus although
// the focus never left it: taken as gains, either would put the browser
// behind in front of the one the person went to. So a gain, told by an
// event or found by a look, counts only when a look at least this much
// later still finds a window of ours focused; it then counts from when it
// came.
const FOCUS_SETTLE_MS = 200;

// A page chooses its own address (its fragment) and title, of any length
// and with any UTF-16 in them, and the browser passes a message of any
// length on to the host. Korvalin reads at most the first 263 characters of
// the reply the host makes of the address and title, so what is sent is cut
// well past that: 2048 characters of the address (a whole one for any
// ordinary page), 1024 of the title.
const URL_LIMIT = 2048;
const TITLE_LIMIT = 1024;

// `text` with every lone surrogate as U+FFFD, as the host's UTF-8 needs it.
// toWellFormed() is missing in the oldest browsers the extension runs in
// (Firefox 115), so the same rule is spelled out there.
function wellFormed(text) {
  if (typeof text.toWellFormed === "function") return text.toWellFormed();
  return text.replace(/[\uD800-\uDBFF](?![\uDC00-\uDFFF])|(?<![\uD800-\uDBFF])[\uDC00-\uDFFF]/g, "\uFFFD");
}

// What of a page's text goes to the host: its first `limit` code units,
// well formed (a pair cut in two becomes U+FFFD).
function sendable(text, limit) {
  return wellFormed(String(text).slice(0, limit));
}

// The watch over one browser's `api` (browser.* or chrome.*, both with
// promises). `clock` gives setTimeout and now, so that a test can drive time.
function createPageWatch(api, clock) {
  let port = null;
  let connectedAt = 0;
  let reconnectDelay = RECONNECT_FIRST_MS;
  // What went over this port last, so that repeats are not sent again.
  let lastSent = null;
  // The browser window focused last. A focus change to no browser window
  // (another program's window came to the front) keeps it: that window is
  // still the one the person used last.
  let focusedWindowId = null;
  // When one of this browser's windows last got the focus (0: none yet).
  // The host compares it with the other browsers' hosts, so that only the
  // browser used last answers Korvalin. Kept across the host's restarts, so
  // that a host started again while the browser is behind does not take
  // it for a browser never used; and in session storage, since Chromium
  // stops an idle service worker (one waiting to reconnect a host), and the
  // worker started again would know nothing of it.
  let focusedAt = 0;
  // Whether a window of this browser had the focus when last heard of.
  let hasFocus = false;
  // When a gain of the focus not yet settled came (null: none pending).
  let gainedAt = null;
  let httpsAsHttp = OPTION_DEFAULTS.httpsAsHttp;
  // Reports run concurrently (each awaits the browser); only the newest may
  // send, so an older, slower answer never overwrites a newer one.
  let reportNumber = 0;

  const optionsLoaded = api.storage.local
    .get(OPTION_DEFAULTS)
    .then((options) => {
      httpsAsHttp = options.httpsAsHttp === true;
    })
    .catch(() => {});

  const focusRestored = api.storage.session
    ? api.storage.session
        .get({ focusedAt: 0 })
        .then((kept) => {
          if (kept.focusedAt > focusedAt) focusedAt = kept.focusedAt;
        })
        .catch(() => {})
    : Promise.resolve();

  function noteFocus(time) {
    focusedAt = time;
    if (api.storage.session) api.storage.session.set({ focusedAt }).catch(() => {});
  }

  function connect() {
    port = api.runtime.connectNative(HOST_NAME);
    connectedAt = clock.now();
    lastSent = null;
    const thisPort = port;
    port.onDisconnect.addListener(() => disconnected(thisPort));
    // A new host knows nothing of the focus: tell it when a window of ours
    // last had it, and whether one has it now.
    hasFocus = false;
    checkFocus().then(() => report());
  }

  // Looks whether a window of ours has the focus: notes a gain that no
  // event told of (its window's page is reported at once), and lets a
  // pending gain count once it has settled, or drops it when the focus is
  // gone. Gives whether there is something new to report.
  async function checkFocus() {
    await focusRestored;
    const window = await api.windows.getLastFocused().catch(() => null);
    const focused = Boolean(window && window.focused);
    const now = clock.now();
    const found = focused && !hasFocus;
    if (found) {
      focusedWindowId = window.id;
      if (gainedAt === null) gainedAt = now;
    }
    hasFocus = focused;
    if (!focused) gainedAt = null;
    if (gainedAt === null || now - gainedAt < FOCUS_SETTLE_MS) return found;
    noteFocus(gainedAt);
    gainedAt = null;
    return true;
  }

  async function pollFocus() {
    if (port !== null && (await checkFocus())) report();
    clock.setTimeout(pollFocus, FOCUS_POLL_MS);
  }

  function disconnected(gone) {
    // Reading lastError marks it as seen, so Chromium logs no warning.
    void api.runtime.lastError;
    if (gone !== port) return;
    port = null;
    if (clock.now() - connectedAt >= HEALTHY_CONNECTION_MS) reconnectDelay = RECONNECT_FIRST_MS;
    clock.setTimeout(connect, reconnectDelay);
    reconnectDelay = Math.min(reconnectDelay * 2, RECONNECT_LONGEST_MS);
  }

  async function activeTab(query) {
    const tabs = await api.tabs.query({ active: true, ...query });
    return tabs.length > 0 ? tabs[0] : null;
  }

  async function pageInFront() {
    if (focusedWindowId !== null) {
      const tab = await activeTab({ windowId: focusedWindowId }).catch(() => null);
      if (tab) return tab;
    }
    return activeTab({ lastFocusedWindow: true });
  }

  async function report() {
    const number = ++reportNumber;
    await optionsLoaded;
    const tab = await pageInFront().catch(() => null);
    if (number !== reportNumber || port === null) return;
    // An empty url tells the host that the browser shows no page.
    const message = {
      url: sendable((tab && tab.url) || "", URL_LIMIT),
      title: sendable((tab && tab.title) || "", TITLE_LIMIT),
      httpsAsHttp,
      focusedAt,
    };
    const text = JSON.stringify(message);
    if (text === lastSent) return;
    try {
      port.postMessage(message);
      lastSent = text;
    } catch (error) {
      // The port closed under us; its disconnect handler reconnects.
    }
  }

  function focusChanged(windowId) {
    hasFocus = windowId !== api.windows.WINDOW_ID_NONE;
    if (hasFocus) {
      focusedWindowId = windowId;
      if (gainedAt === null) gainedAt = clock.now();
    } else {
      gainedAt = null;
    }
    report();
  }

  function windowRemoved(windowId) {
    if (windowId === focusedWindowId) focusedWindowId = null;
    report();
  }

  function tabUpdated(tabId, change) {
    if ("url" in change || "title" in change) report();
  }

  function storageChanged(changes, area) {
    if (area !== "local" || !("httpsAsHttp" in changes)) return;
    httpsAsHttp = changes.httpsAsHttp.newValue === true;
    report();
  }

  // Listeners are registered at once, before any await, so that a Chromium
  // service worker woken by one of these events receives it.
  function start() {
    api.tabs.onActivated.addListener(() => report());
    api.tabs.onUpdated.addListener(tabUpdated);
    api.tabs.onRemoved.addListener(() => report());
    api.tabs.onAttached.addListener(() => report());
    if (api.tabs.onReplaced) api.tabs.onReplaced.addListener(() => report());
    api.windows.onFocusChanged.addListener(focusChanged);
    api.windows.onRemoved.addListener(windowRemoved);
    api.storage.onChanged.addListener(storageChanged);
    connect();
    clock.setTimeout(pollFocus, FOCUS_POLL_MS);
  }

  return { start };
}

if (typeof module !== "undefined") {
  module.exports = {
    createPageWatch,
    HOST_NAME,
    RECONNECT_FIRST_MS,
    RECONNECT_LONGEST_MS,
    FOCUS_POLL_MS,
    FOCUS_SETTLE_MS,
    URL_LIMIT,
    TITLE_LIMIT,
    wellFormed,
  };
} else {
  createPageWatch(globalThis.browser || globalThis.chrome, {
    setTimeout: (f, ms) => setTimeout(f, ms),
    now: () => Date.now(),
  }).start();
}
