#include "terminal.h"

#include <cstdlib>
#include <cstring>

#include "decimal_text.h"
#include "terminal_os.h"

bool TakesColour(const StreamKind& kind, const char* no_color, const char* term) {
  const bool refused = (no_color != nullptr && *no_color != '\0') ||
                       (term != nullptr && std::strcmp(term, "dumb") == 0);
  return kind.screen && kind.shows_colour && !refused;
}

Terminal::Terminal(std::FILE* stream)
    : stream_(stream),
      kind_(terminal_os::KindOf(stream)),
      colour_(TakesColour(kind_, std::getenv("NO_COLOR"), std::getenv("TERM"))) {}

void Terminal::Write(const std::string& utf8) const { terminal_os::Write(stream_, kind_, utf8); }

namespace {

namespace attribute = console_attribute;

// ANSI's colour numbers (30 + n) are red, green and blue as bits 0, 1, 2;
// the console has them as 4, 2, 1.
std::uint16_t ForegroundOfAnsi(int n) {
  return static_cast<std::uint16_t>(((n & 1) != 0 ? attribute::kRed : 0) |
                                    ((n & 2) != 0 ? attribute::kGreen : 0) |
                                    ((n & 4) != 0 ? attribute::kBlue : 0));
}

// The attributes after the SGR parameters `parameters` ("1;31"), from
// `current`.
std::uint16_t AfterSgr(const std::string& parameters, std::uint16_t current, std::uint16_t plain) {
  std::size_t at = 0;
  do {
    const std::size_t end = parameters.find(';', at);
    const std::string code = parameters.substr(at, end == std::string::npos ? end : end - at);
    // An empty parameter is 0; one too long for any code changes nothing.
    const std::uint64_t n = code.empty() ? 0 : ParseDecimal(code, 0, 999).value_or(999);
    const std::uint16_t colours = attribute::kForeground & ~attribute::kIntensity;
    if (n == 0) {
      current = plain;
    } else if (n == 1) {
      current |= attribute::kIntensity;
    } else if (n == 22) {
      current = static_cast<std::uint16_t>((current & ~attribute::kIntensity) |
                                           (plain & attribute::kIntensity));
    } else if (n >= 30 && n <= 37) {
      current = static_cast<std::uint16_t>((current & ~colours) |
                                           ForegroundOfAnsi(static_cast<int>(n - 30)));
    } else if (n == 39) {
      current = static_cast<std::uint16_t>((current & ~colours) | (plain & colours));
    }
    at = end == std::string::npos ? end : end + 1;
  } while (at != std::string::npos);
  return current;
}

// The length of the SGR code at `at` ("\x1b[" digits and ";" then "m"), or
// 0 when none starts there.
std::size_t SgrLength(const std::string& text, std::size_t at) {
  if (text.compare(at, 2, "\x1b[") != 0) return 0;
  const std::size_t end = text.find_first_not_of("0123456789;", at + 2);
  return end != std::string::npos && text[end] == 'm' ? end + 1 - at : 0;
}

}  // namespace

std::vector<ConsoleRun> ConsoleRuns(const std::string& text, std::uint16_t plain) {
  std::vector<ConsoleRun> runs;
  std::uint16_t current = plain;
  std::string piece;
  auto close_piece = [&] {
    if (piece.empty()) return;
    if (!runs.empty() && runs.back().attributes == current)
      runs.back().text += piece;
    else
      runs.push_back({piece, current});
    piece.clear();
  };
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t sgr = SgrLength(text, at);
    if (sgr == 0) {
      piece += text[at++];
      continue;
    }
    close_piece();
    current = AfterSgr(text.substr(at + 2, sgr - 3), current, plain);
    at += sgr;
  }
  close_piece();
  return runs;
}
