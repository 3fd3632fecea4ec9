#include "range_check.h"

#include <cmath>
#include <cstdint>
#include <optional>

#include "Unit1_core.h"
#include "ipv4_text.h"
#include "platform/error_box_text.h"
#include "shown_text.h"

namespace {

constexpr Extended kAddressSpace = 4294967296.0L;  // 2^32
constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";

std::string Number(Extended value) {
  char text[64];
  std::snprintf(text, sizeof text, value == std::floor(value) ? "%.0Lf" : "%.6Lg", value);
  return text;
}

bool IsBlankText(const AnsiString& line) {
  return line.find_first_not_of(" \t") == AnsiString::npos;
}

bool LooksLikeComment(const AnsiString& line) {
  std::size_t first = line.find_first_not_of(" \t");
  if (first == AnsiString::npos) return false;
  return line[first] == '#' || line[first] == ';' || line.compare(first, 2, "//") == 0;
}

// How many octet cells ParseOctets writes for `line`: it is run twice, from
// cells that differ everywhere, and the cells that come out equal are the
// written ones (written cells always come first).
int CellsWritten(const AnsiString& line) {
  TForm1Core zeros, ones;
  for (int k = 1; k <= 4; ++k) ones.Octets[k] = 1;
  try {
    zeros.ParseOctets(line);
    ones.ParseOctets(line);
  } catch (const Exception&) {
  }
  int written = 0;
  while (written < 4 && zeros.Octets[written + 1] == ones.Octets[written + 1]) ++written;
  return written;
}

void Note(RangeLineReport& line, RangeWarning kind, std::string text,
          std::vector<int> other_lines = {}) {
  line.notes.push_back({kind, std::move(text), std::move(other_lines)});
}

// What a loaded line's block and prefix tell, given the octet cells as
// the line left them.
void NoteBlock(RangeLineReport& line, const TForm1Core& cells) {
  const AnsiString& text = line.text;
  const AnsiString prefix_text = RangePrefixText(text);
  const std::size_t slash = text.find('/');
  if (slash == AnsiString::npos)
    Note(line, RangeWarning::kNoSlash,
         "no \"/\": the prefix length is read from the line's first two characters, " +
             Quoted(prefix_text));
  else if (text.size() > slash + 3)
    Note(line, RangeWarning::kPrefixTextLong,
         "only " + Quoted(prefix_text) + " after the \"/\" is read as the prefix length; " +
             Quoted(text.substr(slash + 3)) + " after it is ignored");

  const int written = CellsWritten(text);
  for (int k = 1; k <= written; ++k)
    if (cells.Octets[k] < 0 || cells.Octets[k] > 255)
      Note(line, RangeWarning::kOctetOutOfRange,
           "the number " + std::to_string(cells.Octets[k]) + " is outside 0 to 255");
  if (written < 4) {
    std::string kept;
    for (int k = written + 1; k <= 4; ++k)
      kept += (kept.empty() ? "" : ", ") + std::to_string(cells.Octets[k]);
    const std::size_t last = text.find_last_of("./");
    const AnsiString unread = last == AnsiString::npos ? text : text.substr(last + 1);
    const bool one = 4 - written == 1;
    Note(line, RangeWarning::kOctetCarried,
         "only " + std::to_string(written) + (written == 1 ? " number ends" : " numbers end") +
             " in \".\" or \"/\", so " + Quoted(unread) + " after the last is not read: " +
             (one ? "the last octet, " : "the last octets, ") + kept +
             (line.number == 1
                  ? (one ? ", is 0 as at start" : ", are 0 as at start")
                  : (one ? ", comes from the line before" : ", come from the line before")));
  }

  const Extended n = StrToFloat(prefix_text);
  const RangeBlock& block = *line.block;
  if (n > 32) {
    Note(line, RangeWarning::kPrefixAbove32,
         "prefix length " + Number(n) + " is above 32: the block holds its first address alone");
  } else if (n < 0) {
    Note(line, RangeWarning::kPrefixBelow0,
         "prefix length " + Number(n) + " is below 0: the block holds " +
             Number(block.end - block.start) + " address values, more than all addresses");
  } else if (n != std::floor(n)) {
    Note(line, RangeWarning::kPrefixNotWhole,
         "prefix length " + Number(n) + " is not a whole number");
  } else {
    const Extended size = block.end - block.start;
    const Extended base = std::floor(block.start / size) * size;
    if (base != block.start)
      Note(line, RangeWarning::kNotFirstAddress,
           AddressText(block.start) + " is not the first address of a /" + Number(n) +
               " block (that would be " + AddressText(base) +
               "): the block is shifted to begin at " + AddressText(block.start));
  }
}

std::string LinesList(const std::vector<int>& numbers) {
  std::string text = numbers.size() == 1 ? "line " : "lines ";
  for (std::size_t i = 0; i < numbers.size(); ++i) {
    if (i > 0) text += i + 1 == numbers.size() ? " and " : ", ";
    text += std::to_string(numbers[i]);
  }
  return text;
}

struct Comparison {
  RangeWarning kind;
  const char* one;   // before one line
  const char* many;  // before several
};

constexpr Comparison kComparisons[] = {
    {RangeWarning::kSameBlock, "the same block as", "the same block as"},
    {RangeWarning::kInsideBlock, "inside the block of", "inside the blocks of"},
    {RangeWarning::kHoldsBlock, "holds the block of", "holds the blocks of"},
    {RangeWarning::kOverlapsBlock, "overlaps the block of", "overlaps the blocks of"},
};

// How block b stands to an earlier block a, if they share an address.
std::optional<RangeWarning> Compare(const RangeBlock& a, const RangeBlock& b) {
  if (a == b) return RangeWarning::kSameBlock;
  if (a.start <= b.start && b.end <= a.end) return RangeWarning::kInsideBlock;
  if (b.start <= a.start && a.end <= b.end) return RangeWarning::kHoldsBlock;
  if (a.start < b.end && b.start < a.end) return RangeWarning::kOverlapsBlock;
  return std::nullopt;
}

// A line's block beside the blocks of the lines before it: one note for
// each way it meets them, naming all those lines. Only lines within the
// window's table make blocks, so `earlier` stays short.
void NoteOverlaps(RangeLineReport& line, const std::vector<RangeLineReport>& earlier) {
  if (!line.block) return;
  for (const Comparison& comparison : kComparisons) {
    std::vector<int> others;
    for (const RangeLineReport& before : earlier)
      if (before.block && Compare(*before.block, *line.block) == comparison.kind)
        others.push_back(before.number);
    if (!others.empty())
      Note(line, comparison.kind,
           std::string(others.size() == 1 ? comparison.one : comparison.many) + " " +
               LinesList(others),
           others);
  }
}

// Counts a line after the one that stops loading into `rest`.
void CountRest(RangeRest& rest, RangeLineReport line) {
  if (rest.first == 0) rest.first = line.number;
  rest.last = line.number;
  if (line.error) {
    ++rest.errors;
    if (!rest.next_stop) rest.next_stop = std::move(line);
  } else if (!line.notes.empty()) {
    ++rest.warned;
  }
}

// Why a line that stops loading looks as it does.
void NoteError(RangeLineReport& line) {
  if (IsBlankText(line.text))
    Note(line, RangeWarning::kBlankLine,
         line.text.empty() ? "an empty line: the range file has no blank lines"
                           : "a line of blanks: the range file has no blank lines");
  else if (LooksLikeComment(line.text))
    Note(line, RangeWarning::kCommentLike,
         "this looks like a comment, but the range file has no comments");
  if (line.number == 1 && line.text.compare(0, 3, kByteOrderMark) == 0)
    Note(line, RangeWarning::kByteOrderMark,
         "the file begins with a byte-order mark (EF BB BF), which is read as part of the first "
         "number: save it without one");
}

}  // namespace

std::vector<RangeBlock> RangeFileReport::LoadedBlocks() const {
  std::vector<RangeBlock> blocks;
  if (!Loads()) return blocks;
  for (const RangeLineReport& line : lines) blocks.push_back(*line.block);
  return blocks;
}

std::string AddressText(Extended value) {
  if (value < 0 || value >= kAddressSpace || value != std::floor(value))
    return "address value " + Number(value);
  return DottedQuad(static_cast<std::uint32_t>(value));
}

Extended BlockSize(const RangeBlock& block) {
  // The start is always whole: the values from it below the end.
  return std::ceil(block.end) - block.start;
}

RangeFileReport CheckRangeFile(const std::function<void(const RangeLineReport&)>& each_line) {
  RangeFileReport report;
  report.file_name = kRangeFileName;
  // The table as the window builds it, line by line through the same step.
  TForm1Core table;
  // The lines whose blocks later lines are compared with: only lines within
  // the table make blocks, so there are few.
  std::vector<RangeLineReport> with_blocks;
  report.file_error = ForEachLine(kRangeFileName, [&](int number, AnsiString text) {
    RangeLineReport line;
    line.number = number;
    line.text = std::move(text);
    line.read_by_korvalin = report.stop_line == 0;
    try {
      table.LoadRangeLine(line.number, line.text);
      line.block = RangeBlock{table.RangeStart[line.number], table.RangeEnd[line.number]};
      NoteBlock(line, table);
      NoteOverlaps(line, with_blocks);
    } catch (const Exception& error) {
      line.error = ErrorBoxText(error.Message());
      NoteError(line);
      if (report.stop_line == 0) report.stop_line = line.number;
    }
    if (line.block) with_blocks.push_back(line);
    if (!line.read_by_korvalin) {
      CountRest(report.rest, std::move(line));
      return;
    }
    if (each_line) each_line(line);
    report.lines.push_back(std::move(line));
  });
  return report;
}
