// One of Korvalin's files, line by line, through the program's own reader.
#pragma once

#include <functional>
#include <optional>

#include "platform/sysutils.h"

// The I/O error that stopped a read: the error box's text, and the line
// being read then (0 while opening or closing).
struct FileError {
  AnsiString text;
  int line = 0;
};

// Runs `each` with every line of `file_name` and its number from 1, and
// gives the I/O error that stopped the read, if one did.
std::optional<FileError> ForEachLine(const char* file_name,
                                     const std::function<void(int, AnsiString)>& each);
