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

// The character set of the locale the environment names ("UTF-8",
// "ANSI_X3.4-1968", ...).
std::string LocaleCodeset();

// `utf8` in the character set `codeset`; characters it cannot hold become
// the nearest it has, or "?".
std::string FromUtf8(const std::string& utf8, const std::string& codeset);
