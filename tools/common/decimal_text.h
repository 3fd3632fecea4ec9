// Whole numbers as people and files write them for the tools: option
// values, counts, prefix lengths, octets and ports. One rule for all of
// them, so that two tools never disagree on what a number is.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

// The value of `text` when it is one or more decimal digits '0'..'9' and
// nothing else, and the value lies from `least` to `most`.
//
// - Leading zeros are taken: "08" is 8. A caller that must refuse them (a
//   dotted quad's octet, where some readers take them for octal) says so
//   itself.
// - Refused: an empty text, a sign ("+5", "-5"), a blank anywhere (" 5",
//   "5 "), a base prefix ("0x10"), a fraction or an exponent, and any other
//   byte: digits are ASCII alone, whatever the locale.
// - `most` may be as large as UINT64_MAX. A text of any length is read in
//   one pass with no overflow: once the value passes `most` it is refused.
std::optional<std::uint64_t> ParseDecimal(std::string_view text, std::uint64_t least,
                                          std::uint64_t most);
