// Where a tool writes what a person reads: a terminal or console, or a file
// or pipe. The portable part (terminal.cpp) decides whether the text takes
// colour; each system's part (terminal_os.h) tells what a stream is and
// writes to it the way a person reads it there:
// - Linux: in the locale's character set, colour codes as they are;
// - Windows: to a console as wide characters (WriteConsoleW), whatever the
//   console's code page, the colour codes turned into the console's text
//   attributes; to a file or pipe as plain UTF-8.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// What a stream is, as each system's part finds it.
struct StreamKind {
  // A terminal or console that a person looks at, not a file or a pipe.
  bool screen = false;
  // It can show the colours the tools write: a terminal on Linux, a console
  // whose text attributes can be read and set on Windows.
  bool shows_colour = false;
  // The character set of the bytes written to it: the locale's on Linux;
  // "UTF-8" on Windows, where a console is given wide characters instead.
  std::string codeset = "UTF-8";
};

// Whether text for a stream of `kind` takes colour: only where it can be
// shown, and neither NO_COLOR set to anything nor TERM "dumb". `no_color`
// and `term` are the variables' values, or nullptr when unset.
bool TakesColour(const StreamKind& kind, const char* no_color, const char* term);

class Terminal {
 public:
  // Asks the system what `stream` is, and the environment whether to colour.
  explicit Terminal(std::FILE* stream);

  // Whether the text may carry the colour codes (SGR: ESC [ ... m).
  bool Colour() const { return colour_; }

  // Writes `utf8` as the system's part writes to this kind of stream, and
  // flushes it.
  void Write(const std::string& utf8) const;

 private:
  std::FILE* stream_;
  StreamKind kind_;
  bool colour_;
};

// A console's text attributes (the values of wincon.h): the foreground's
// three colours and its intensity, and the background in the bits above.
namespace console_attribute {
constexpr std::uint16_t kBlue = 0x1;
constexpr std::uint16_t kGreen = 0x2;
constexpr std::uint16_t kRed = 0x4;
constexpr std::uint16_t kIntensity = 0x8;
constexpr std::uint16_t kForeground = 0xF;
}  // namespace console_attribute

// A piece of text and the console attributes it is written with.
struct ConsoleRun {
  std::string text;
  std::uint16_t attributes;
  bool operator==(const ConsoleRun& other) const {
    return text == other.text && attributes == other.attributes;
  }
};

// `text` as a console that colours by attributes is given it: the pieces
// between the SGR codes, each with the attributes the codes before it make
// of `plain` (the console's own): 0 or nothing is `plain` again, 1 bright,
// 22 not bright, 30 to 37 a foreground colour, 39 the plain foreground;
// other codes change nothing, and the background is always the console's.
// An escape that is no SGR code stays in the text. Empty pieces are left
// out.
std::vector<ConsoleRun> ConsoleRuns(const std::string& text, std::uint16_t plain);
