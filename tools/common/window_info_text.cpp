#include "window_info_text.h"

#include "platform/cp1251.h"

namespace {

// One field of the reply: in code page 1251, quotes escaped, and no NUL.
std::string Quoted(const std::string& utf8) {
  std::string quoted = "\"";
  for (char c : Utf8ToCp1251(utf8)) {
    if (c == '"') quoted.push_back('\\');
    quoted.push_back(c == '\0' ? '?' : c);
  }
  quoted.push_back('"');
  return quoted;
}

}  // namespace

std::string WindowInfoText(const BrowserPage& page) {
  return Quoted(page.url) + "," + Quoted(page.title);
}
