// Decimal digits alone, within a length: what the counts, prefix lengths
// and option values of korvalin-region are read with.
#include "decimal_text.h"

#include <gtest/gtest.h>

namespace {

struct Decimal {
  const char* text;
  std::size_t most_digits;
  std::optional<std::uint64_t> value;
};

const Decimal kDecimals[] = {
    {"0", 2, 0},
    {"32", 2, 32},
    {"08", 2, 8},
    {"123", 2, std::nullopt},
    {"4294967296", 10, 4294967296},
    {"9999999999", 10, 9999999999},
    {"99999999999", 10, std::nullopt},
    {"9999999999999999999", 19, 9999999999999999999u},
    {"99999999999999999999", 20, std::nullopt},  // past 64 bits: never read
    {"", 10, std::nullopt},
    {"-5", 10, std::nullopt},
    {"+5", 10, std::nullopt},
    {" 5", 10, std::nullopt},
    {"5 ", 10, std::nullopt},
    {"5x", 10, std::nullopt},
    {"0x10", 10, std::nullopt},
};

TEST(DecimalText, DigitsAloneWithinTheirLength) {
  for (const Decimal& decimal : kDecimals) {
    SCOPED_TRACE(decimal.text);
    EXPECT_EQ(ParseDecimal(decimal.text, decimal.most_digits), decimal.value);
  }
}

}  // namespace
