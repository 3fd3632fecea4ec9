// The browser host's second item, which Korvalin never asks: how the host
// of its page query's reply was chosen (the address the browser reached,
// or the page's name for Korvalin's own lookup) and why. The host writes
// it; korvalin-check reads it.
//
// The text is lines of "key=value", each ended by LF, in this order:
//   source=browser|lookup
//   reason=none|no-address|cache|proxy|ipv6   (none with source=browser)
//   host=<the page's host name, without user part or port>
//   browser-address=<the address as the browser gave it, or empty>
//   address=<the dotted quad given as the host, with source=browser>
//   why=<a sentence for a person>
//   reply=<the page query's reply, to the end of the text, no LF after it>
// Every value but the reply is printable ASCII.
#pragma once

#include <optional>
#include <string>

constexpr const char* kPageAddressItem = "Korvalin.PageAddress";

// The values of reason=, which the host writes and the check reads.
namespace address_reason {
constexpr const char* kNone = "none";
constexpr const char* kNoAddress = "no-address";
constexpr const char* kCache = "cache";
constexpr const char* kProxy = "proxy";
constexpr const char* kIpv6 = "ipv6";
}  // namespace address_reason

struct PageAddressNote {
  bool from_browser = false;
  std::string reason;
  std::string host;
  std::string browser_address;
  std::string address;
  std::string why;
  std::string reply;
};

std::string PageAddressNoteText(const PageAddressNote& note);

// The note in `text`, or nothing when it is not one (another program's
// answer, such as a browser's that answers every item with its page).
std::optional<PageAddressNote> ReadPageAddressNote(const std::string& text);
