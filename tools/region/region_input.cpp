#include "region_input.h"

#include <algorithm>

#include "binary_input.h"
#include "region_line.h"

namespace {

// Notepad and others begin a UTF-8 file with the byte-order mark.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Runs read beyond the merged ones before they are merged again: merging
// when their number has doubled keeps the work to a few sorts of the whole.
constexpr std::size_t kLeastUnmerged = 4096;

// No line of a list is this long but a comment; what lies beyond is only
// passed over, so that a file with no line end (a device, a binary) costs
// no more memory than this.
constexpr std::size_t kLongestLine = std::size_t{1} << 20;

// The next line of `in`, without its LF, into `line`: at most kLongestLine
// bytes of it, `cut` when it had more. False at the end of the input (or
// when it cannot be read on, which in.bad() tells).
bool NextLine(std::istream& in, std::string& line, bool& cut) {
  line.clear();
  cut = false;
  bool any = false;
  char chunk[4096];
  for (;;) {
    in.getline(chunk, sizeof chunk);
    const auto got = static_cast<std::size_t>(in.gcount());
    if (in.bad()) return false;
    // A line's LF is counted but not stored; the input's end and a chunk
    // filled before the LF store all they count.
    const bool ended = !in.fail() && !in.eof();
    const std::size_t stored = ended ? got - 1 : got;
    any = any || got > 0;
    const std::size_t room = kLongestLine - line.size();
    line.append(chunk, std::min(stored, room));
    cut = cut || stored > room;
    if (ended) return true;
    if (in.eof()) return any;
    // The chunk filled before the line's end: read on.
    in.clear();
  }
}

}  // namespace

void RegionInput::Merge() {
  runs_ = MergeRuns(std::move(runs_));
  merged_ = runs_.size();
}

std::optional<InputError> RegionInput::Read(std::istream& in, const std::string& file) {
  std::string text;
  bool cut = false;
  for (int number = 1; NextLine(in, text, cut); ++number) {
    std::string_view line = text;
    if (number == 1) {
      if (std::optional<std::string> kind = BinaryInputKind(line)) {
        Merge();
        return InputError{file, 0, *kind};
      }
      if (line.substr(0, kByteOrderMark.size()) == kByteOrderMark)
        line.remove_prefix(kByteOrderMark.size());
    }
    RegionLine read = ReadRegionLine(line, country_);
    if (cut && line.find('#') == std::string_view::npos)
      read = {RegionLine::Kind::kError,
              {},
              "the line is longer than " + std::to_string(kLongestLine) +
                  " bytes with no \"#\", and no block, range, address or record is"};
    switch (read.kind) {
      case RegionLine::Kind::kNothing:
        break;
      case RegionLine::Kind::kRun:
        runs_.push_back(read.run);
        ++ranges_read_;
        if (runs_.size() - merged_ >= std::max(merged_, kLeastUnmerged)) Merge();
        break;
      case RegionLine::Kind::kPassedOver:
        ++passed_over_;
        break;
      case RegionLine::Kind::kError:
        Merge();
        return InputError{file, number, read.error};
    }
  }
  Merge();
  if (in.bad()) return InputError{file, 0, "the file could not be read to its end"};
  return std::nullopt;
}
