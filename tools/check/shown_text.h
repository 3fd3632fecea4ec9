// How the check shows the system's 8-bit texts (lines of the two files, a
// browser's reply): in UTF-8, converted from code page 1251, quoted, with
// every byte that a terminal would act on or hide written as an escape, by
// the tools' one rule (escaped_text.h).
#pragma once

#include <cstddef>
#include <string>

// `text` between double quotes: control bytes as \t, \n, \r or \xNN,
// the quote and the backslash as \" and \\, the byte 0x98 (which the code
// page leaves unassigned) as \x98, every other byte as its character in
// UTF-8. A text longer than `limit` bytes shows its beginning, then
// "…" and how many bytes it has in all.
std::string Quoted(const std::string& text, std::size_t limit = 200);

// The same without the quotes, for a message of the program's (which
// quotes its pieces itself): only control bytes are escaped.
std::string Shown(const std::string& text);

// A UTF-8 text from outside the program's own files (a path, a manifest's
// field) inside one of its messages: characters as they are, but control
// characters (C0, DEL and C1, which a terminal acts on) and bytes that are
// not UTF-8 escaped by the same rule: \t, \n, \r, else \xNN, each byte.
std::string ShownUtf8(const std::string& text);

// Whether `text` is well-formed UTF-8.
bool IsUtf8(const std::string& text);
