// The text the error box shows for an error's message: the program's rule,
// kept apart from any toolkit so that tools can quote the box exactly.
#pragma once

#include <cstddef>

#include "platform/sysutils.h"

// The longest text the error box shows.
constexpr std::size_t kErrorBoxTextLimit = 1000;

// The error box's text: the message, with "." appended when it is not
// empty and its last byte is above "."; a longer text than
// kErrorBoxTextLimit keeps its beginning and its end with "…" between.
AnsiString ErrorBoxText(const AnsiString& message);
