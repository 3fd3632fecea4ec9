// Text in the character set of the user's locale, on Linux: what a terminal
// there shows right.
#pragma once

#include <string>

// The character set of the locale the environment names (LC_ALL, LC_CTYPE,
// LANG): "UTF-8", "ANSI_X3.4-1968", "KOI8-R", ...; ASCII's name when that
// locale is not installed.
std::string LocaleCodeset();

// `utf8` in the character set `codeset`: unchanged for UTF-8; else
// converted, the nearest characters the set has for those it lacks ("..."
// for "…"), "?" where it has none. A set iconv does not know leaves the text
// as it is.
std::string FromUtf8(const std::string& utf8, const std::string& codeset);
