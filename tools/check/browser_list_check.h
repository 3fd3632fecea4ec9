// The browser list file, line by line, as Korvalin reads it: which lines
// name a browser, and what in a name will keep it from being found.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "file_lines.h"
#include "platform/ddeman.h"
#include "platform/sysutils.h"

enum class BrowserListWarning {
  kLeadingBlank,   // a blank or tab before the name is part of it
  kTrailingBlank,  // a blank or tab after the name is part of it
  kEmptyLine,      // skipped
  kNameTooLong,    // over 237 characters: the DDE client refuses it
  kProgramOnPath,  // the start attempt runs it on every tick its server is absent
};

struct BrowserListNote {
  BrowserListWarning kind;
  std::string text;  // in UTF-8
};

struct BrowserListLine {
  enum class Kind { kName, kComment, kEmpty };
  int number = 0;  // from 1
  AnsiString text;
  Kind kind = Kind::kName;
  std::vector<BrowserListNote> notes;
};

struct BrowserListReport {
  AnsiString file_name;
  std::vector<BrowserListLine> lines;
  // The I/O error that opening, reading or closing raised.
  std::optional<FileError> file_error;
};

// The longest service name the DDE client takes with the page query's
// topic: "NAME TOPIC" and its NUL must fit the start attempt's buffer (237
// characters).
std::size_t LongestServiceName();

// Reads "browsers.txt" in the current directory as Korvalin does.
BrowserListReport CheckBrowserList();
