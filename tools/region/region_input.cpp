#include "region_input.h"

#include "region_line.h"

namespace {

// Notepad and others begin a UTF-8 file with the byte-order mark.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

}  // namespace

std::optional<InputError> RegionInput::Read(std::istream& in, const std::string& file) {
  std::string text;
  for (int number = 1; std::getline(in, text); ++number) {
    std::string_view line = text;
    if (number == 1 && line.substr(0, kByteOrderMark.size()) == kByteOrderMark)
      line.remove_prefix(kByteOrderMark.size());
    const RegionLine read = ReadRegionLine(line, country_);
    switch (read.kind) {
      case RegionLine::Kind::kNothing:
        break;
      case RegionLine::Kind::kRun:
        runs_.push_back(read.run);
        break;
      case RegionLine::Kind::kPassedOver:
        ++passed_over_;
        break;
      case RegionLine::Kind::kError:
        return InputError{file, number, read.error};
    }
  }
  if (in.bad()) return InputError{file, 0, "the file could not be read to its end"};
  return std::nullopt;
}
