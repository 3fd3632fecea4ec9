// Bounds how deep a JSON text nests, read piece by piece as it arrives.
//
// A parser that builds the whole tree spends memory and time on every
// level: 8 MiB of "[" took hundreds of MB and seconds, while a browser's
// target list nests two levels deep. The text is refused before it is
// parsed.
#pragma once

#include <cstddef>
#include <string_view>

namespace bridge {

class JsonNesting {
 public:
  explicit JsonNesting(std::size_t max_depth) : max_depth_(max_depth) {}

  // Takes the next piece of the text; false from the first piece that opens
  // an array or object beyond the maximum depth on. Brackets inside strings
  // do not count. The text is not otherwise checked: that is the parser's.
  bool Feed(std::string_view piece);

 private:
  std::size_t max_depth_;
  std::size_t depth_ = 0;
  bool too_deep_ = false;
  bool in_string_ = false;
  bool escaped_ = false;  // the last character in a string was a backslash
};

}  // namespace bridge
