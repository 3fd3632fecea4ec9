/*
 * Tests the integer and float parsers against tables of accepted and refused text, the printf-like
 * Format, and the exception classes. StrToFloat depends on the global DecimalSeparator, so each
 * float fixture sets it per case and puts back '.' in TearDown, or later tests would parse with
 * the wrong separator. Both parsers refuse by throwing EConvertError with the text quoted in the
 * message.
 */
#include "platform/sysutils.h"

#include <gtest/gtest.h>

namespace {

struct IntCase {
  const char* text;
  int value;
};

class StrToIntAccepts : public ::testing::TestWithParam<IntCase> {};

// One case from the table below: the text must parse to the listed value.
TEST_P(StrToIntAccepts, GivesValue) { EXPECT_EQ(StrToInt(GetParam().text), GetParam().value); }

// Leading blanks, a sign and leading zeros are accepted. The prefixes $, x and 0x mean
// hexadecimal, read as a 32-bit pattern, so $80000000 is the smallest int and $FFFFFFFF is -1. The
// smallest int is written as -2147483647 - 1 because 2147483648 is not an int literal.
INSTANTIATE_TEST_SUITE_P(
    Forms, StrToIntAccepts,
    ::testing::Values(IntCase{"0", 0}, IntCase{"10", 10}, IntCase{"010", 10}, IntCase{"  10", 10},
                      IntCase{"+7", 7}, IntCase{"-1", -1}, IntCase{"2147483647", 2147483647},
                      IntCase{"-2147483648", -2147483647 - 1},
                      IntCase{"0000000000000000000042", 42}, IntCase{"$a", 10}, IntCase{"$A", 10},
                      IntCase{"x1f", 31}, IntCase{"X1F", 31}, IntCase{"0x0A", 10},
                      IntCase{"0X0a", 10}, IntCase{"  $10", 16}, IntCase{"$7FFFFFFF", 2147483647},
                      IntCase{"$80000000", -2147483647 - 1}, IntCase{"$FFFFFFFF", -1},
                      IntCase{"$00000000FF", 255}));

class StrToIntRefuses : public ::testing::TestWithParam<const char*> {};

// A refusal must throw EConvertError with exactly this message. Returning normally fails the case.
TEST_P(StrToIntRefuses, QuotesTheText) {
  const std::string text = GetParam();
  try {
    StrToInt(text);
    FAIL() << "accepted '" << text << "'";
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), "'" + text + "' is not a valid integer value");
  }
}

// Trailing blanks, a leading tab, a sign before a hex prefix, decimals outside the int range, and
// hex of more than 32 bits are all refused.
INSTANTIATE_TEST_SUITE_P(Forms, StrToIntRefuses,
                         ::testing::Values("", " ", "   ", "+", "-", "$", "0x", "x", "10 ", "\t10",
                                           "-$1", "+$1", "-0x1", "1.5", "2147483648", "-2147483649",
                                           "99999999999999999999", "$100000000", "$G", "0xx1",
                                           "1e3", "--1", "a"));

struct FloatCase {
  const char* text;
  char separator;
  Extended value;
};

class StrToFloatAccepts : public ::testing::TestWithParam<FloatCase> {
 protected:
  // Puts back the default separator after each case, since DecimalSeparator is shared by every
  // test.
  void TearDown() override { DecimalSeparator = '.'; }
};

TEST_P(StrToFloatAccepts, GivesValue) {
  DecimalSeparator = GetParam().separator;
  EXPECT_EQ(StrToFloat(GetParam().text), GetParam().value);
}

// Unlike integers, floats may have trailing blanks. An empty exponent ("3e", "3e+") is ignored,
// and a lone separator reads as 0.
INSTANTIATE_TEST_SUITE_P(
    Forms, StrToFloatAccepts,
    ::testing::Values(FloatCase{"8", '.', 8}, FloatCase{" 8", '.', 8}, FloatCase{"8 ", '.', 8},
                      FloatCase{"12", '.', 12}, FloatCase{"-8", '.', -8}, FloatCase{"+8", '.', 8},
                      FloatCase{"1.5", '.', 1.5L}, FloatCase{".5", '.', 0.5L},
                      FloatCase{"5.", '.', 5}, FloatCase{".", '.', 0}, FloatCase{"-.", '.', 0},
                      FloatCase{"8,", ',', 8}, FloatCase{"1,25", ',', 1.25L},
                      FloatCase{"1e3", '.', 1000}, FloatCase{"1E+2", '.', 100},
                      FloatCase{"25e-1", '.', 2.5L}, FloatCase{"3e", '.', 3},
                      FloatCase{"3e+", '.', 3}, FloatCase{"  2.5e1  ", '.', 25},
                      // Too small for a normal number: the nearest value, down to 0.
                      FloatCase{"1e-4949", '.', 1e-4949L}, FloatCase{"1e-99999", '.', 0}));

struct FloatRefusal {
  const char* text;
  char separator;
};

class StrToFloatRefuses : public ::testing::TestWithParam<FloatRefusal> {
 protected:
  void TearDown() override { DecimalSeparator = '.'; }
};

TEST_P(StrToFloatRefuses, QuotesTheText) {
  DecimalSeparator = GetParam().separator;
  const std::string text = GetParam().text;
  try {
    StrToFloat(text);
    FAIL() << "accepted '" << text << "'";
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), "'" + text + "' is not a valid floating point value");
  }
}

// Refused: the other separator, a leading tab, an exponent too large to hold, a hex form, and inf
// or nan.
INSTANTIATE_TEST_SUITE_P(Forms, StrToFloatRefuses,
                         ::testing::Values(FloatRefusal{"", '.'}, FloatRefusal{"  ", '.'},
                                           FloatRefusal{"8,", '.'}, FloatRefusal{"1.5", ','},
                                           FloatRefusal{"1..5", '.'}, FloatRefusal{"e5", '.'},
                                           FloatRefusal{"-", '.'}, FloatRefusal{"+-1", '.'},
                                           FloatRefusal{"1 2", '.'}, FloatRefusal{"1e5x", '.'},
                                           FloatRefusal{"1e1.5", '.'}, FloatRefusal{"\t1", '.'},
                                           FloatRefusal{"1e99999", '.'}, FloatRefusal{"0x10", '.'},
                                           FloatRefusal{"inf", '.'}, FloatRefusal{"nan", '.'}));

TEST(Format, FormatsLikePrintf) {
  EXPECT_EQ(Format("%d.%d.%d.%d", 10, 0, 0, 1), "10.0.0.1");
  EXPECT_EQ(Format("I/O error %d", 32), "I/O error 32");
  EXPECT_EQ(Format("%s", ""), "");
}

// EInOutError keeps its code in ErrorCode and its message in what(), and Abort signals by throwing
// EAbort.
TEST(Exceptions, CarryTheirMessageAndCode) {
  EInOutError error(32, "I/O error 32");
  EXPECT_EQ(error.ErrorCode, 32);
  EXPECT_STREQ(error.what(), "I/O error 32");
  EXPECT_THROW(Abort(), EAbort);
  EXPECT_EQ(EOutOfMemory().Message(), "Out of memory");
}

}  // namespace
