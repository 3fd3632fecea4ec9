// A piece of a region list as korvalin-region's messages quote it: read as
// UTF-8, with what a terminal would act on or hide escaped, and a long one
// cut to its beginning (escaped_text.h), so that a bad line of any bytes
// and any length makes a message of one short line.
#pragma once

#include <string>
#include <string_view>

#include "escaped_text.h"

inline std::string QuotedPiece(std::string_view text) {
  return escaped::Quoted(text, escaped::Utf8Character);
}

// A file's name as a message names it: escaped alike, not quoted.
inline std::string ShownName(std::string_view name) {
  return escaped::Escaped(name, escaped::Utf8Character, false);
}
