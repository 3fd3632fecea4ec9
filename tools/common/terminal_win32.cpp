// The terminal on Windows. A console is given wide characters, so Cyrillic
// reads right whatever its code page (437 or 866 unless a person changed
// it), and colours as the console's text attributes: every console honours
// those (Windows' own, Windows Terminal's, Wine's), while escape codes are
// shown as they are by a console without virtual-terminal processing, and
// Wine's console takes that mode's switch yet still shows them raw. A file
// or a pipe gets plain UTF-8.
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <string>

#include "terminal_os.h"

namespace {

// INVALID_HANDLE_VALUE for a stream with no handle (a windowed program
// started with none), which no C library call may be given.
HANDLE HandleOf(std::FILE* stream) {
  const int fd = _fileno(stream);
  return fd < 0 ? INVALID_HANDLE_VALUE : reinterpret_cast<HANDLE>(_get_osfhandle(fd));
}

bool IsConsole(HANDLE handle) {
  DWORD mode = 0;
  return handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) != 0;
}

std::wstring Wide(const std::string& utf8) {
  if (utf8.empty()) return std::wstring();
  const int size = static_cast<int>(utf8.size());
  std::wstring wide(static_cast<std::size_t>(size), L'\0');
  // Bytes that are no UTF-8 become U+FFFD rather than being dropped.
  wide.resize(static_cast<std::size_t>(
      MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, wide.data(), size)));
  return wide;
}

// WriteConsoleW may take less than it is given, and old consoles refuse a
// very long call: in pieces, never splitting a surrogate pair.
void WriteWide(HANDLE console, const std::wstring& text) {
  constexpr std::size_t kMostAtOnce = 8192;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t count = std::min(kMostAtOnce, text.size() - at);
    if (at + count < text.size() && IS_HIGH_SURROGATE(text[at + count - 1])) --count;
    DWORD written = 0;
    if (!WriteConsoleW(console, text.data() + at, static_cast<DWORD>(count), &written, nullptr) ||
        written == 0)
      return;
    at += written;
  }
}

}  // namespace

namespace terminal_os {

StreamKind KindOf(std::FILE* stream) {
  const HANDLE handle = HandleOf(stream);
  if (!IsConsole(handle)) return {false, false, "UTF-8"};
  CONSOLE_SCREEN_BUFFER_INFO info;
  return {true, GetConsoleScreenBufferInfo(handle, &info) != 0, "UTF-8"};
}

void Write(std::FILE* stream, const StreamKind& kind, const std::string& utf8) {
  std::fflush(stream);  // what the C library holds goes first
  const HANDLE handle = HandleOf(stream);
  if (!kind.screen || !IsConsole(handle)) {
    std::fwrite(utf8.data(), 1, utf8.size(), stream);
    std::fflush(stream);
    return;
  }
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!kind.shows_colour || !GetConsoleScreenBufferInfo(handle, &info)) {
    WriteWide(handle, Wide(utf8));
    return;
  }
  // Each write starts from the console's own attributes and leaves them so.
  for (const ConsoleRun& run : ConsoleRuns(utf8, info.wAttributes)) {
    SetConsoleTextAttribute(handle, run.attributes);
    WriteWide(handle, Wide(run.text));
  }
  SetConsoleTextAttribute(handle, info.wAttributes);
}

}  // namespace terminal_os
