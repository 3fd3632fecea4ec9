// Each system's part of the terminal (terminal.h): terminal_posix.cpp,
// terminal_win32.cpp.
#pragma once

#include <cstdio>
#include <string>

#include "terminal.h"

namespace terminal_os {

// What `stream` is.
StreamKind KindOf(std::FILE* stream);

// Writes `utf8` (which carries colour codes only when the stream takes
// colour) to `stream`, of kind `kind`, as terminal.h says, and flushes it.
void Write(std::FILE* stream, const StreamKind& kind, const std::string& utf8);

}  // namespace terminal_os
