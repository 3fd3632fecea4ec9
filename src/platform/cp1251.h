// Code page 1251, the system's 8-bit character set, to and from UTF-8.
#pragma once

#include <string>

// Each byte to its character; the one unassigned byte (0x98) becomes U+FFFD.
std::string Cp1251ToUtf8(const std::string& text);

// Each character to its byte; characters the code page cannot hold, and
// malformed UTF-8, become "?".
std::string Utf8ToCp1251(const std::string& text);
