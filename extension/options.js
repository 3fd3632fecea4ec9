// The options page: one switch, kept in the extension's local storage, where
// the background script reads it and notices when it changes.
"use strict";

const api = globalThis.browser || globalThis.chrome;
const box = document.getElementById("httpsAsHttp");
const status = document.getElementById("status");

// On unless the person turned it off: the background script's default too.
const DEFAULTS = { httpsAsHttp: true };

// The switch is disabled (in the page) until the stored choice is known, so
// that a click never acts on a stale state; the body's data-loaded says it
// is known.
api.storage.local.get(DEFAULTS).then((options) => {
  box.checked = options.httpsAsHttp === true;
  box.disabled = false;
  document.body.dataset.loaded = "true";
});

// "Saved" appears once the choice is stored; the background script hears of
// the change through storage.onChanged and sends the page in front again.
box.addEventListener("change", () => {
  status.textContent = "";
  const wanted = box.checked;
  api.storage.local
    .set({ httpsAsHttp: wanted })
    .then(() => {
      if (box.checked === wanted) status.textContent = "Saved";
    })
    .catch((error) => {
      status.textContent = `Not saved: ${error.message}`;
    });
});
