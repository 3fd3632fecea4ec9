#include "browser_facts.h"

#include "browser_extension_ids.h"
#include "platform/ascii.h"

namespace browsers {

// The Chromium family's registry keys, each browser's own first. Sources:
// Edge, its developer guide on native messaging ("the Chromium and Chrome
// registry locations are used as fallback options"); Chromium, its
// native_process_launcher_win.cc (a Chromium build reads Chromium's key,
// then Chrome's; Google's reads Chrome's); Brave publishes no order of its
// own and is a Chromium build.
constexpr const char* kChromiumKey = "Software\\Chromium\\NativeMessagingHosts";
constexpr const char* kChromeKey = "Software\\Google\\Chrome\\NativeMessagingHosts";
constexpr const char* kEdgeKey = "Software\\Microsoft\\Edge\\NativeMessagingHosts";

const FamilyFacts kFamilies[2] = {
    {Family::kFirefox,
     "Korvalin.Firefox",
     "Firefox",
     "allowed_extensions",
     "%s",
     {KORVALIN_FIREFOX_EXTENSION_IDS}},
    {Family::kChromium,
     "Korvalin.Chromium",
     "Chromium-family browser (Chromium, Chrome, Edge, Brave)",
     "allowed_origins",
     "chrome-extension://%s/",
     {KORVALIN_CHROMIUM_EXTENSION_IDS}},
};

const Browser kBrowsers[6] = {
    {Family::kFirefox,
     "Firefox",
     {"firefox", "firefox-esr"},
     {"firefox-esr", "firefox", "firefox-bin"},
     nullptr,
     ".mozilla/firefox",
     ".mozilla/native-messaging-hosts",
     // Firefox reads one of the two, chosen when it is built.
     {"/usr/lib/mozilla/native-messaging-hosts", "/usr/lib64/mozilla/native-messaging-hosts"},
     {"firefox.exe"},
     nullptr,
     "Mozilla\\Firefox",
     {"Software\\Mozilla\\NativeMessagingHosts"}},
    {Family::kChromium,
     "Chromium",
     {"chromium", "chromium-browser"},
     {"chromium", "chromium-browser"},
     nullptr,
     "chromium",
     nullptr,
     {"/etc/chromium/native-messaging-hosts"},
     {"chrome.exe"},
     "\\Chromium\\Application\\",
     "Chromium\\User Data",
     {kChromiumKey, kChromeKey}},
    {Family::kChromium,
     "Google Chrome Beta",
     {"google-chrome-beta"},
     {"chrome"},
     "/chrome-beta/",
     "google-chrome-beta",
     nullptr,
     // Every channel of Chrome reads the same folder.
     {"/etc/opt/chrome/native-messaging-hosts"},
     {"chrome.exe"},
     "\\Chrome Beta\\Application\\",
     "Google\\Chrome Beta\\User Data",
     {kChromeKey}},
    {Family::kChromium,
     "Google Chrome",
     {"google-chrome", "google-chrome-stable"},
     {"chrome"},
     nullptr,
     "google-chrome",
     nullptr,
     {"/etc/opt/chrome/native-messaging-hosts"},
     {"chrome.exe"},
     nullptr,
     "Google\\Chrome\\User Data",
     {kChromeKey}},
    {Family::kChromium,
     "Microsoft Edge",
     {"microsoft-edge", "microsoft-edge-stable"},
     {"msedge"},
     nullptr,
     "microsoft-edge",
     nullptr,
     {"/etc/opt/edge/native-messaging-hosts"},
     {"msedge.exe"},
     nullptr,
     "Microsoft\\Edge\\User Data",
     {kEdgeKey, kChromiumKey, kChromeKey}},
    {Family::kChromium,
     "Brave",
     {"brave-browser"},
     {"brave"},
     nullptr,
     "BraveSoftware/Brave-Browser",
     nullptr,
     {"/etc/opt/brave/native-messaging-hosts"},
     {"brave.exe"},
     nullptr,
     "BraveSoftware\\Brave-Browser\\User Data",
     {kChromiumKey, kChromeKey}},
};

NameRange Present(const Names& names) {
  const char* const* last = names.data();
  while (last != names.data() + names.size() && *last != nullptr) ++last;
  return {names.data(), last};
}

const FamilyFacts& FactsOf(Family family) {
  return family == Family::kFirefox ? kFamilies[0] : kFamilies[1];
}

const FamilyFacts* FamilyOfService(const char* service) {
  for (const FamilyFacts& facts : kFamilies)
    if (ascii::Lower(facts.service) == ascii::Lower(service)) return &facts;
  return nullptr;
}

}  // namespace browsers
