// Files given to korvalin-region by mistake that are no text list at all,
// known by their first bytes: UTF-16 text (what Windows PowerShell 5's ">"
// writes), compressed files and archives. Read as lines they would stop at
// a first line of NUL bytes and stray characters; named, the person knows
// what to do.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// What the file whose first line (without its LF) is `first_line` is and
// what to do, as a message's end ("is UTF-16 text: ..."); none for a file
// that may be a list.
std::optional<std::string> BinaryInputKind(std::string_view first_line);
