// The options page: one switch, kept in the extension's local storage, where
// the background script reads it and notices when it changes.
"use strict";

const api = globalThis.browser || globalThis.chrome;
const box = document.getElementById("httpsAsHttp");

api.storage.local.get({ httpsAsHttp: false }).then((options) => {
  box.checked = options.httpsAsHttp === true;
  // Lets a test (or a person's script) see that the page has its state.
  document.body.dataset.loaded = "true";
});

box.addEventListener("change", () => {
  api.storage.local.set({ httpsAsHttp: box.checked });
});
