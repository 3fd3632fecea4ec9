// Mends the text of a JSON message so that a strict parser reads it: the
// extension's messages carry a page's title, and a page can set a title no
// UTF-8 can hold (a lone surrogate, which Firefox sends as the escape
// \ud800), which would otherwise cost the whole report, its address too.
#pragma once

#include <string>

// `json` with every escape of a lone surrogate (\uD800 to \uDFFF without its
// other half) replaced by \uFFFD, and every byte sequence that is not UTF-8
// by U+FFFD, the replacement character. Everything else, well-formed JSON or
// not, is left as it is.
std::string WellFormedJsonText(const std::string& json);
