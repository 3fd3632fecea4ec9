// The terminal on Windows: the console's output code page, and colours
// where the console takes escape sequences.
#include <io.h>
#include <windows.h>

#include <cstdlib>
#include <string>

#include "terminal.h"

namespace {

// The code page a "CPnnnn" or "UTF-8" name stands for.
UINT CodePageOf(const std::string& codeset) {
  if (codeset == "UTF-8") return CP_UTF8;
  if (codeset.rfind("CP", 0) == 0) return static_cast<UINT>(std::atoi(codeset.c_str() + 2));
  return CP_ACP;
}

}  // namespace

bool StreamTakesColour(std::FILE* stream) {
  const char* no_colour = std::getenv("NO_COLOR");
  if (!_isatty(_fileno(stream)) || (no_colour != nullptr && *no_colour != '\0')) return false;
  HANDLE console = GetStdHandle(stream == stderr ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
  DWORD mode = 0;
  if (!GetConsoleMode(console, &mode)) return false;
  return SetConsoleMode(console, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
}

std::string StreamCodeset(std::FILE* stream) {
  UINT code_page = _isatty(_fileno(stream)) ? GetConsoleOutputCP() : 0;
  if (code_page == 0) code_page = GetACP();
  return code_page == CP_UTF8 ? "UTF-8" : "CP" + std::to_string(code_page);
}

std::string FromUtf8(const std::string& utf8, const std::string& codeset) {
  const UINT code_page = CodePageOf(codeset);
  if (code_page == CP_UTF8 || utf8.empty()) return utf8;
  const int size = static_cast<int>(utf8.size());
  std::wstring wide(static_cast<std::size_t>(size), L'\0');
  wide.resize(static_cast<std::size_t>(
      MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, wide.data(), size)));
  // The system's best fit for what the code page lacks, else "?".
  const int wide_size = static_cast<int>(wide.size());
  int needed =
      WideCharToMultiByte(code_page, 0, wide.data(), wide_size, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(needed), '\0');
  WideCharToMultiByte(code_page, 0, wide.data(), wide_size, out.data(), needed, nullptr, nullptr);
  return out;
}
