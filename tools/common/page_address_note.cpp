#include "page_address_note.h"

namespace {

// `value` with LF and every other byte that is not printable ASCII as "?",
// so that a value is one line whatever it holds.
std::string OneLine(std::string value) {
  for (char& c : value)
    if (c < 0x20 || c > 0x7E) c = '?';
  return value;
}

// Reads "key=" and the rest of the line at `at`; false when the line is
// another key's or has no end.
bool ReadLine(const std::string& text, std::size_t& at, const std::string& key,
              std::string& value) {
  if (text.compare(at, key.size() + 1, key + "=") != 0) return false;
  const std::size_t end = text.find('\n', at);
  if (end == std::string::npos) return false;
  value = text.substr(at + key.size() + 1, end - at - key.size() - 1);
  at = end + 1;
  return true;
}

}  // namespace

std::string PageAddressNoteText(const PageAddressNote& note) {
  return std::string("source=") + (note.from_browser ? "browser" : "lookup") + "\n" +
         "reason=" + OneLine(note.reason) + "\n" + "host=" + OneLine(note.host) + "\n" +
         "browser-address=" + OneLine(note.browser_address) + "\n" +
         "address=" + OneLine(note.address) + "\n" + "why=" + OneLine(note.why) + "\n" +
         "reply=" + note.reply;
}

std::optional<PageAddressNote> ReadPageAddressNote(const std::string& text) {
  PageAddressNote note;
  std::size_t at = 0;
  std::string source;
  if (!ReadLine(text, at, "source", source) || (source != "browser" && source != "lookup") ||
      !ReadLine(text, at, "reason", note.reason) || !ReadLine(text, at, "host", note.host) ||
      !ReadLine(text, at, "browser-address", note.browser_address) ||
      !ReadLine(text, at, "address", note.address) || !ReadLine(text, at, "why", note.why) ||
      text.compare(at, 6, "reply=") != 0)
    return std::nullopt;
  note.from_browser = source == "browser";
  note.reply = text.substr(at + 6);
  return note;
}
