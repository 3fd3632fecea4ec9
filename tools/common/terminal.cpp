#include "terminal.h"

Terminal::Terminal(std::FILE* stream)
    : Terminal(stream, StreamTakesColour(stream), StreamCodeset(stream)) {}

Terminal::Terminal(std::FILE* stream, bool colour, std::string codeset)
    : stream_(stream), colour_(colour), codeset_(std::move(codeset)) {}

void Terminal::Write(const std::string& utf8) const {
  std::string text = FromUtf8(utf8, codeset_);
  std::fwrite(text.data(), 1, text.size(), stream_);
  std::fflush(stream_);
}
