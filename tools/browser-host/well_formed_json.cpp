#include "well_formed_json.h"

#include <cstddef>
#include <cstdint>

#include "platform/ascii.h"

namespace {

const char kReplacementCharacter[] = "\xEF\xBF\xBD";
const char kReplacementEscape[] = "\\ufffd";

// The UTF-8 sequences by their first byte: how many bytes follow, and the
// range of the second (the ranges that keep out overlong forms, surrogates
// and code points past U+10FFFF); later bytes are 80 to BF.
struct Lead {
  std::uint8_t first_low, first_high;
  std::size_t following;
  std::uint8_t second_low, second_high;
};

const Lead kLeads[] = {
    {0xC2, 0xDF, 1, 0x80, 0xBF}, {0xE0, 0xE0, 2, 0xA0, 0xBF}, {0xE1, 0xEC, 2, 0x80, 0xBF},
    {0xED, 0xED, 2, 0x80, 0x9F}, {0xEE, 0xEF, 2, 0x80, 0xBF}, {0xF0, 0xF0, 3, 0x90, 0xBF},
    {0xF1, 0xF3, 3, 0x80, 0xBF}, {0xF4, 0xF4, 3, 0x80, 0x8F},
};

std::uint8_t ByteAt(const std::string& text, std::size_t at) {
  return static_cast<std::uint8_t>(text[at]);
}

// The length of the UTF-8 sequence at `at`, or 0 when none begins there.
std::size_t SequenceAt(const std::string& text, std::size_t at) {
  const std::uint8_t first = ByteAt(text, at);
  if (first < 0x80) return 1;
  for (const Lead& lead : kLeads) {
    if (first < lead.first_low || first > lead.first_high) continue;
    if (text.size() - at <= lead.following) return 0;
    const std::uint8_t second = ByteAt(text, at + 1);
    if (second < lead.second_low || second > lead.second_high) return 0;
    for (std::size_t i = 2; i <= lead.following; ++i)
      if ((ByteAt(text, at + i) & 0xC0) != 0x80) return 0;
    return 1 + lead.following;
  }
  return 0;
}

// The code unit of the escape \uXXXX at `at`, or -1 when there is none.
long EscapedUnitAt(const std::string& text, std::size_t at) {
  if (text.size() - at < 6 || text[at] != '\\' || text[at + 1] != 'u') return -1;
  long unit = 0;
  for (std::size_t i = at + 2; i < at + 6; ++i) {
    const int digit = ascii::HexValue(text[i]);
    if (digit < 0) return -1;
    unit = unit * 16 + digit;
  }
  return unit;
}

bool IsHighSurrogate(long unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(long unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

}  // namespace

std::string WellFormedJsonText(const std::string& json) {
  std::string mended;
  mended.reserve(json.size());
  std::size_t at = 0;
  while (at < json.size()) {
    if (json[at] == '\\') {
      const long unit = EscapedUnitAt(json, at);
      if (IsHighSurrogate(unit) && IsLowSurrogate(EscapedUnitAt(json, at + 6))) {
        mended.append(json, at, 12);
        at += 12;
      } else if (IsHighSurrogate(unit) || IsLowSurrogate(unit)) {
        mended += kReplacementEscape;
        at += 6;
      } else {
        // Any other escape, \\ included, is two characters or more of which
        // the second is never a backslash that starts one.
        const std::size_t length = at + 1 < json.size() ? 2 : 1;
        mended.append(json, at, length);
        at += length;
      }
      continue;
    }
    const std::size_t length = SequenceAt(json, at);
    if (length == 0) {
      mended += kReplacementCharacter;
      ++at;
    } else {
      mended.append(json, at, length);
      at += length;
    }
  }
  return mended;
}
