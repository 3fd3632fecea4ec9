#include "page_address.h"

#include <utility>

#include "browser_ip.h"
#include "ipv4_text.h"
#include "page_address_note.h"

namespace {

AddressChoice Lookup(LookupReason reason, std::string why,
                     const std::optional<BrowserConnection>& connection) {
  AddressChoice choice;
  choice.reason = reason;
  choice.why = std::move(why);
  if (connection) choice.browser_ip = connection->ip;
  return choice;
}

// Chromium's proxy setting modes under which the browser connects to the
// server itself: "direct" at once, "system" when the system names no proxy.
constexpr const char* kDirect = "direct";
constexpr const char* kSystem = "system";

const char* ReasonName(LookupReason reason) {
  switch (reason) {
    case LookupReason::kNone:
      return address_reason::kNone;
    case LookupReason::kNoAddress:
      return address_reason::kNoAddress;
    case LookupReason::kCache:
      return address_reason::kCache;
    case LookupReason::kProxy:
      return address_reason::kProxy;
    case LookupReason::kIpv6:
      return address_reason::kIpv6;
  }
  return address_reason::kNoAddress;
}

}  // namespace

AddressChoice ChooseAddress(const std::optional<BrowserConnection>& connection,
                            const SystemProxyProbe& system_proxy) {
  if (!connection)
    return Lookup(LookupReason::kNoAddress,
                  "the browser told of no request for this page: it may have come from its "
                  "history (back or forward), from a service worker, or from the page itself",
                  connection);
  if (connection->from_cache)
    return Lookup(LookupReason::kCache,
                  "the page came from the browser's cache, so no server was reached for it now",
                  connection);
  if (connection->proxy && *connection->proxy != kDirect)
    return Lookup(LookupReason::kProxy,
                  "the browser fetched the page through a proxy (" + *connection->proxy +
                      "); the address it gives is the proxy's",
                  connection);
  if (!connection->proxy) {
    if (!connection->proxy_setting)
      return Lookup(LookupReason::kProxy,
                    "the browser did not say whether the page came through a proxy", connection);
    const std::string& mode = *connection->proxy_setting;
    if (mode != kDirect && mode != kSystem)
      return Lookup(LookupReason::kProxy,
                    "the browser's proxy setting is \"" + mode +
                        "\", so the address it gives may be a proxy's",
                    connection);
  }
  const BrowserIp ip = ReadBrowserIp(connection->ip);
  switch (ip.kind) {
    case BrowserIp::Kind::kUnreadable:
      return Lookup(LookupReason::kNoAddress,
                    connection->ip.empty()
                        ? "the browser gave no address for the page's response"
                        : "the browser gave \"" + connection->ip + "\", which is no address",
                    connection);
    case BrowserIp::Kind::kUnspecified:
      return Lookup(LookupReason::kNoAddress,
                    "the browser gave " + connection->ip + ", which is no server's address",
                    connection);
    case BrowserIp::Kind::kIpv6:
      return Lookup(LookupReason::kIpv6,
                    "the browser reached the server over IPv6 (" + connection->ip +
                        "); the region holds IPv4 blocks only, so the name's IPv4 address is "
                        "judged",
                    connection);
    case BrowserIp::Kind::kIpv4:
      break;
  }
  if (!connection->proxy && *connection->proxy_setting == kSystem) {
    const SystemProxy system = system_proxy ? system_proxy() : SystemProxy{};
    if (system.may_be_used)
      return Lookup(LookupReason::kProxy,
                    "the browser follows the system's proxy settings, and " +
                        (system.why.empty() ? std::string("they could not be read") : system.why),
                    connection);
  }
  AddressChoice choice;
  choice.source = AddressSource::kBrowser;
  choice.reason = LookupReason::kNone;
  choice.browser_ip = connection->ip;
  choice.address = ip.ipv4;
  const std::string dotted = DottedQuad(ip.ipv4);
  choice.why = *ip.carried_in == '\0'
                   ? "the browser reached the server at " + dotted + " itself, over IPv4"
                   : "the browser reached the server at " + connection->ip + " itself (" +
                         ip.carried_in + ", the IPv4 address " + dotted + ")";
  return choice;
}

AddressChooser::AddressChooser(SystemProxyProbe system_proxy)
    : system_proxy_(std::move(system_proxy)) {}

AddressChoice AddressChooser::Choose(const std::optional<BrowserConnection>& connection) {
  const std::string id = connection ? connection->id : std::string();
  return ChooseAddress(connection, [&] {
    if (id.empty() || id != asked_for_ || !answer_) {
      answer_ = system_proxy_ ? system_proxy_() : SystemProxy{};
      asked_for_ = id;
    }
    return *answer_;
  });
}

std::string PageAddressText(const AddressChoice& choice, const std::string& host,
                            const std::string& reply) {
  PageAddressNote note;
  note.from_browser = choice.source == AddressSource::kBrowser;
  note.reason = ReasonName(choice.reason);
  note.host = host;
  note.browser_address = choice.browser_ip;
  if (note.from_browser) note.address = DottedQuad(choice.address);
  note.why = choice.why;
  note.reply = reply;
  return PageAddressNoteText(note);
}
