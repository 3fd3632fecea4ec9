#include "json_nesting.h"

namespace bridge {

bool JsonNesting::Feed(std::string_view piece) {
  for (char c : piece) {
    if (too_deep_) break;
    if (in_string_) {
      if (escaped_)
        escaped_ = false;
      else if (c == '\\')
        escaped_ = true;
      else if (c == '"')
        in_string_ = false;
    } else if (c == '"') {
      in_string_ = true;
    } else if (c == '[' || c == '{') {
      too_deep_ = ++depth_ > max_depth_;
    } else if ((c == ']' || c == '}') && depth_ > 0) {
      --depth_;
    }
  }
  return !too_deep_;
}

}  // namespace bridge
