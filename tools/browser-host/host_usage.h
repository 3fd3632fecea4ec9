// What the host says of itself, on either system.
#pragma once

constexpr const char* kHostUsage =
    "usage: korvalin-browser-host MANIFEST-PATH EXTENSION-ID    (as Firefox starts it)\n"
    "       korvalin-browser-host chrome-extension://ID/ ...    (as the Chromium family does)\n"
    "       korvalin-browser-host --help | --version\n"
    "\n"
    "The native messaging host of Korvalin's browser extension. The browser\n"
    "starts it and writes the page a person looks at to its stdin; it offers\n"
    "that page to Korvalin as the DDE service \"Korvalin.Firefox\" or\n"
    "\"Korvalin.Chromium\" with the topic \"WWW_GetWindowInfo\", and ends, taking\n"
    "the service with it, when stdin closes. It writes nothing to stdout.\n";
