// Where the check writes: on a terminal with colours, elsewhere plain; in
// the locale's character set.
#pragma once

#include <cstdio>
#include <string>

class Terminal {
 public:
  // Colours only on a terminal (and not when NO_COLOR is set or TERM is
  // "dumb"); the text in UTF-8 when the locale's character set is UTF-8,
  // else converted to that set, "?" for what it cannot hold.
  explicit Terminal(std::FILE* stream);
  Terminal(std::FILE* stream, bool colour, std::string codeset);

  bool Colour() const { return colour_; }
  // Writes `utf8`, converted as above, and flushes.
  void Write(const std::string& utf8) const;

 private:
  std::FILE* stream_;
  bool colour_;
  std::string codeset_;
};

// Whether `stream` takes colours: a terminal (a console that takes escape
// sequences on Windows), and neither NO_COLOR set nor TERM "dumb".
bool StreamTakesColour(std::FILE* stream);

// The character set text for `stream` is written in: the locale's ("UTF-8",
// "ANSI_X3.4-1968", ...); on Windows the console's output code page, or the
// ANSI code page when the stream is no console ("CP1251", ...).
std::string StreamCodeset(std::FILE* stream);

// `utf8` in the character set `codeset`; characters it cannot hold become
// the nearest it has, or "?".
std::string FromUtf8(const std::string& utf8, const std::string& codeset);
