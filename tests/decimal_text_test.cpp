// Decimal digits alone, within a least and a most value: what every option
// value, count, prefix length, octet and port of the tools is read with.
#include "decimal_text.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();

struct Decimal {
  const char* text;
  std::uint64_t least;
  std::uint64_t most;
  std::optional<std::uint64_t> value;
};

const Decimal kDecimals[] = {
    {"0", 0, 32, 0},
    {"32", 0, 32, 32},
    {"33", 0, 32, std::nullopt},
    {"08", 0, 32, 8},
    {"0000000000000000000000008", 0, 32, 8},  // leading zeros, however many
    {"0", 1, 65535, std::nullopt},
    {"1", 1, 65535, 1},
    {"65535", 1, 65535, 65535},
    {"65536", 1, 65535, std::nullopt},
    {"4294967296", 1, 4294967296, 4294967296},
    {"18446744073709551615", 0, kMax, kMax},
    {"18446744073709551616", 0, kMax, std::nullopt},  // one past 64 bits
    {"99999999999999999999", 0, kMax, std::nullopt},
    {"184467440737095516150", 0, kMax, std::nullopt},  // overflow that wraps small
    {"9", 0, 5, std::nullopt},                         // a first digit past `most`
    {"", 0, 10, std::nullopt},
    {"-5", 0, 10, std::nullopt},
    {"+5", 0, 10, std::nullopt},
    {" 5", 0, 10, std::nullopt},
    {"5 ", 0, 10, std::nullopt},
    {"5\n", 0, 10, std::nullopt},
    {"5x", 0, 10, std::nullopt},
    {"0x10", 0, 100, std::nullopt},
    {"1e3", 0, 10000, std::nullopt},
    {"1.0", 0, 10, std::nullopt},
    {"\xd9\xa3", 0, 10, std::nullopt},  // ARABIC-INDIC DIGIT THREE: no digit here
};

TEST(DecimalText, DigitsAloneWithinTheirLimits) {
  for (const Decimal& decimal : kDecimals) {
    SCOPED_TRACE(decimal.text);
    EXPECT_EQ(ParseDecimal(decimal.text, decimal.least, decimal.most), decimal.value);
  }
}

// Every value at the edge of a small `most` is read exactly, and the next
// one refused, whatever the digits.
TEST(DecimalText, EveryValueUpToMostAndNoneBeyond) {
  for (std::uint64_t most = 0; most < 300; ++most)
    for (std::uint64_t value = 0; value < 310; ++value)
      ASSERT_EQ(ParseDecimal(std::to_string(value), 0, most),
                value <= most ? std::optional<std::uint64_t>(value) : std::nullopt)
          << value << " with most " << most;
}

}  // namespace
