#include "platform/error_box_text.h"

namespace {

// "…" in code page 1251.
constexpr char kEllipsis[] = "\x85";

}  // namespace

AnsiString ErrorBoxText(const AnsiString& message) {
  const bool full_stop = !message.empty() && static_cast<unsigned char>(message.back()) > '.';
  const std::size_t length = message.size() + (full_stop ? 1 : 0);
  if (length <= kErrorBoxTextLimit) return full_stop ? message + "." : message;
  // A text that no box can show (a whole line of a file, quoted by a
  // conversion error) would take the box minutes to lay out: keep its
  // beginning and its end.
  const std::size_t head = (kErrorBoxTextLimit - 1) / 2;
  const std::size_t tail = kErrorBoxTextLimit - 1 - head;
  AnsiString text = message.substr(0, head) + kEllipsis;
  text.append(message, message.size() - (full_stop ? tail - 1 : tail), AnsiString::npos);
  return full_stop ? text + "." : text;
}
