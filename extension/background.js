// Tells Korvalin's native host which page the browser has in front: the
// active tab of the browser window that had the focus last, and the address
// the browser reached its server at. The host keeps the latest message and
// serves it to Korvalin, so every change of that page (another tab, another
// window, a navigation, a new title, a closed tab or window) is sent as it
// happens, and nothing is sent when nothing changed.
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

// The verdict is about the server's address whatever the scheme, and most
// pages are https: on unless the person turns it off.
const OPTION_DEFAULTS = { httpsAsHttp: true };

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

// How long after the address watch starts, and how often, the start-up
// tabs whose first navigation the browser cancelled are looked for (see
// reloadCancelledStarts).
const CANCELLED_START_MS = 30000;
const CANCELLED_START_POLL_MS = 250;

// The address watch: for the document in front in each tab, the response
// that brought it (the main frame's last one, after redirects), as the
// browser tells of it: the address it reached, whether it came from its
// cache, and what is known of a proxy on the way. The host decides from
// that whether the address is the server's; this only keeps the facts.
// It listens to main frames alone, never blocks a request and never reads
// a page.
//
// A response comes before or after the tab shows its document, depending
// on the browser. So each tab keeps its latest response until a document
// with that address takes it, and a document shown first takes the
// response that comes for it later. A document that came with no response
// (from the back/forward cache, from a service worker, or a change the page
// made to its own address) has none: the host then names the page's host.
// A change of the fragment alone keeps the document.
function createAddressWatch(api, clock, changed) {
  // Per tab: the document reported last (its address without the fragment)
  // and the response that brought it, or null.
  const documents = new Map();
  // Per tab: the latest main-frame response no document has taken yet.
  const responses = new Map();
  // Chromium's proxy setting (its mode), once read; Firefox says per
  // response whether a proxy was used.
  let proxyMode = null;

  function withoutFragment(url) {
    const text = String(url || "");
    const hash = text.indexOf("#");
    return hash < 0 ? text : text.slice(0, hash);
  }

  function connectionOf(details) {
    const connection = {
      id: String(details.requestId),
      ip: typeof details.ip === "string" ? details.ip : "",
      fromCache: details.fromCache === true,
    };
    if (details.proxyInfo !== undefined)
      connection.proxy = details.proxyInfo ? String(details.proxyInfo.type) : "direct";
    else if (proxyMode !== null) connection.proxySetting = proxyMode;
    return connection;
  }

  function responded(details) {
    if (typeof details.tabId !== "number" || details.tabId < 0) return;
    const url = withoutFragment(details.url);
    const connection = connectionOf(details);
    const shown = documents.get(details.tabId);
    if (shown && shown.url === url) {
      // The document is there already (Firefox tells of it first), or the
      // same address was loaded again.
      shown.connection = connection;
      responses.delete(details.tabId);
      changed();
    } else {
      responses.set(details.tabId, { url, connection });
    }
  }

  // The response that brought the document `tab` shows, or null. A new tab
  // whose first document has not come yet (its address empty, Chromium's
  // pendingUrl set) shows none, and leaves the response waiting for it.
  function connectionFor(tab) {
    if (!tab || typeof tab.id !== "number" || !tab.url) return null;
    const url = withoutFragment(tab.url);
    let shown = documents.get(tab.id);
    if (!shown || shown.url !== url) {
      const waiting = responses.get(tab.id);
      shown = { url, connection: waiting && waiting.url === url ? waiting.connection : null };
      documents.set(tab.id, shown);
      responses.delete(tab.id);
    }
    return shown.connection;
  }

  function forget(tabId) {
    documents.delete(tabId);
    responses.delete(tabId);
  }

  function proxyChanged(setting) {
    const mode = setting && setting.value && typeof setting.value.mode === "string"
      ? setting.value.mode : null;
    // A response that came just before a proxy was set may have gone
    // through it already: what is kept counts as told nothing of proxies.
    // A change to a direct way changes nothing kept.
    if (mode !== "direct" && mode !== "system") {
      for (const kept of [...documents.values(), ...responses.values()])
        if (kept.connection) delete kept.connection.proxySetting;
    }
    proxyMode = mode;
    changed();
  }

  // Chromium cancels the navigations in flight when it loads an extension
  // that may watch requests; with --load-extension (Debian's package) that
  // happens after the tabs the browser was started with began to load, and
  // such a tab stays empty, its address still pending, with no event to
  // tell of it. While a start-up tab's first navigation is pending, the
  // tabs are looked at again every CANCELLED_START_POLL_MS, and each found
  // cancelled is loaded again, once; only while the watch is new, since a
  // tab in that state later is the person's own doing.
  const startedAt = clock.now();
  const reloaded = new Set();
  const pendingFirst = (tab) => !tab.url && /^https?:/i.test(tab.pendingUrl || "");

  async function reloadCancelledStarts() {
    const tabs = await api.tabs.query({}).catch(() => []);
    let waiting = false;
    for (const tab of tabs) {
      if (!pendingFirst(tab)) continue;
      if (tab.status !== "complete") {
        waiting = true;
      } else if (!reloaded.has(tab.id)) {
        reloaded.add(tab.id);
        await Promise.resolve(api.tabs.update(tab.id, { url: tab.pendingUrl })).catch(() => {});
      }
    }
    if (waiting && clock.now() - startedAt < CANCELLED_START_MS)
      clock.setTimeout(reloadCancelledStarts, CANCELLED_START_POLL_MS);
  }

  // Listeners at once, as the page watch's, so that a Chromium service
  // worker woken by a request hears of it.
  function start() {
    if (!api.webRequest) return;
    Promise.resolve().then(reloadCancelledStarts).catch(() => {});
    const filter = { urls: ["<all_urls>"], types: ["main_frame"] };
    api.webRequest.onResponseStarted.addListener(responded, filter);
    api.webRequest.onErrorOccurred.addListener(responded, filter);
    api.tabs.onRemoved.addListener(forget);
    if (api.tabs.onReplaced) api.tabs.onReplaced.addListener((added, removed) => forget(removed));
    if (api.proxy && api.proxy.settings) {
      api.proxy.settings.onChange.addListener(proxyChanged);
      Promise.resolve(api.proxy.settings.get({})).then(proxyChanged, () => {});
    }
  }

  return { start, connectionFor };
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
  const addresses = createAddressWatch(api, clock, () => report());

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
    const connection = addresses.connectionFor(tab);
    if (connection) message.connection = connection;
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
    addresses.start();
    connect();
    clock.setTimeout(pollFocus, FOCUS_POLL_MS);
  }

  return { start };
}

if (typeof module !== "undefined") {
  module.exports = {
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
  };
} else {
  createPageWatch(globalThis.browser || globalThis.chrome, {
    setTimeout: (f, ms) => setTimeout(f, ms),
    now: () => Date.now(),
  }).start();
}
