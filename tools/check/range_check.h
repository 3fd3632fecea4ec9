// The range file, line by line, as Korvalin loads it: each line's block or
// the error that stops loading, and what a line probably did not mean.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "file_lines.h"
#include "platform/sysutils.h"

// What a line of the range file makes that its writer probably did not
// mean, or why a line that stops loading looks as it does.
enum class RangeWarning {
  kNoSlash,          // the prefix text is the line's first two characters
  kOctetCarried,     // fewer than four numbers: a cell keeps the line before's
  kOctetOutOfRange,  // a number outside 0 to 255
  kNotFirstAddress,  // the base is not the first address of its block
  kPrefixTextLong,   // more than two characters after the "/"
  kPrefixAbove32,    // the block holds its first address alone
  kPrefixBelow0,     // the block runs past the address space
  kPrefixNotWhole,   // a prefix length with a fraction
  kSameBlock,        // the same block as an earlier line
  kInsideBlock,      // inside an earlier line's block
  kHoldsBlock,       // holds an earlier line's block
  kOverlapsBlock,    // overlaps an earlier line's block
  kBlankLine,        // a blank line, which stops loading
  kCommentLike,      // looks like a comment, which stops loading
  kByteOrderMark,    // the first line begins with a byte-order mark
};

struct RangeNote {
  RangeWarning kind;
  std::string text;              // in UTF-8, the file's pieces quoted
  std::vector<int> other_lines;  // the earlier lines of a block comparison
};

// The half-open range [start, end) of address values.
struct RangeBlock {
  Extended start;
  Extended end;
  bool operator==(const RangeBlock& other) const {
    return start == other.start && end == other.end;
  }
};

struct RangeLineReport {
  int number = 0;  // from 1
  AnsiString text;
  std::optional<RangeBlock> block;
  std::optional<AnsiString> error;  // the error box's text, in code page 1251
  bool read_by_korvalin = true;     // false after the line that stops loading
  std::vector<RangeNote> notes;
};

// The lines after the one that stops loading, in a few facts: the window
// never reads them, and the next start meets them once that line is
// mended. Only counts and one line are kept, however long the file is.
struct RangeRest {
  int first = 0;  // the first and last of them; 0 when none follow
  int last = 0;
  int errors = 0;  // lines that give an error
  int warned = 0;  // lines that load, with a warning
  // The first of them that gives an error: where loading stops next.
  std::optional<RangeLineReport> next_stop;

  int Count() const { return first == 0 ? 0 : last - first + 1; }
};

struct RangeFileReport {
  AnsiString file_name;
  // The lines up to the one that stops loading (every line when none does):
  // at most one more than the window's table holds.
  std::vector<RangeLineReport> lines;
  RangeRest rest;
  // The I/O error that opening, reading or closing raised.
  std::optional<FileError> file_error;
  // The first line whose error stops loading; 0 when none did.
  int stop_line = 0;

  // Whether Korvalin loads the file without an error box.
  bool Loads() const { return !file_error && stop_line == 0; }
  // Whether it loads, but not one block: then the window calls every
  // address outside, which no region means.
  bool LoadsNoBlock() const { return Loads() && lines.empty(); }
  // Whether it loads with at least one block: a region the check is fine with.
  bool LoadsBlocks() const { return Loads() && !lines.empty(); }
  // The blocks Korvalin uses: every line's when the file loads, none when
  // loading stops anywhere.
  std::vector<RangeBlock> LoadedBlocks() const;
};

// Reads "Korvalin.txt" in the current directory as Korvalin does, and the
// lines after an error as Korvalin would once the error were mended.
// `each_line`, when given, gets each line of `lines` as soon as it is read,
// so a report can be written as the file is read.
RangeFileReport CheckRangeFile(const std::function<void(const RangeLineReport&)>& each_line = {});

// An address value as a dotted quad, or as the bare value where no dotted
// quad can write it (outside 0 to 4294967295, or not whole).
std::string AddressText(Extended value);

// How many whole address values the block holds.
Extended BlockSize(const RangeBlock& block);
