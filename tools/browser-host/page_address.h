// Which address the host gives Korvalin for the page in front: the one the
// browser really reached the page's server at, or the page's host name for
// Korvalin to look up itself, and why.
//
// The browser's address is given only where the browser reached the server
// itself over IPv4: the page's own response (not the browser's cache),
// with no proxy on the way, at an IPv4 address (or one carried in IPv6:
// IPv4-mapped, NAT64). Anything else keeps the name, so that a proxy, which
// the browser reports as the server, can never lend a page its own verdict:
// - Firefox says per response whether a proxy was used;
// - Chromium says nothing per response, so its proxy setting must say
//   "direct", or "system" with the system's settings naming none;
// - a report that says neither counts as one through a proxy.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

// What the extension tells of the response that brought the page in front
// (the main frame's last one, after redirects), as the browser gave it.
struct BrowserConnection {
  std::string id;  // the browser's id of the request; empty when not told
  std::string ip;  // empty when the browser gave none
  bool from_cache = false;
  // Firefox: the kind of proxy the response came through, "direct" for none.
  std::optional<std::string> proxy;
  // Chromium: the mode of its proxy setting when the response came
  // ("direct", "system", "fixed_servers", "pac_script", "auto_detect").
  std::optional<std::string> proxy_setting;
};

// What the system's proxy settings, as the browser reads them, say.
struct SystemProxy {
  bool may_be_used = true;
  std::string why;  // for a person: which setting names a proxy, or what could not be read
};

// Asks the system, at most once per connection (it may run a program).
using SystemProxyProbe = std::function<SystemProxy()>;

enum class AddressSource {
  kBrowser,  // the browser's own connection
  kLookup,   // the name, for Korvalin's lookup
};

enum class LookupReason {
  kNone,       // with kBrowser
  kNoAddress,  // the browser told no address for this page
  kCache,      // the page came from the browser's cache
  kProxy,      // the page came, or may have come, through a proxy
  kIpv6,       // the browser reached the server over IPv6
};

struct AddressChoice {
  AddressSource source = AddressSource::kLookup;
  LookupReason reason = LookupReason::kNoAddress;
  std::string browser_ip;     // as the browser gave it; empty for none
  std::uint32_t address = 0;  // with kBrowser: the IPv4 address
  std::string why;            // for a person, in English
};

// Chooses for the connection the extension reported (nothing: none told),
// asking `system_proxy` only for a Chromium connection under the system's
// proxy settings that would otherwise be given.
AddressChoice ChooseAddress(const std::optional<BrowserConnection>& connection,
                            const SystemProxyProbe& system_proxy);

// Remembers the system's answer for the last connection, so that a page
// that changes its title every second does not ask the system every second.
class AddressChooser {
 public:
  explicit AddressChooser(SystemProxyProbe system_proxy);
  AddressChoice Choose(const std::optional<BrowserConnection>& connection);

 private:
  SystemProxyProbe system_proxy_;
  std::string asked_for_;  // the connection id of `answer_`
  std::optional<SystemProxy> answer_;
};

// The text of the host's item kPageAddressItem for the choice
// (page_address_note.h).
std::string PageAddressText(const AddressChoice& choice, const std::string& host,
                            const std::string& reply);
