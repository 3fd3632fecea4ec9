// The decimal separator from the user's regional settings, which the test
// changes as the control panel does.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "platform/sysutils.h"

namespace {

// An 8-byte buffer holds the longest setting used here, "..." plus its terminator; if the read
// fails, the zeroed buffer gives an empty string.
std::string UsersSetting() {
  char value[8] = {};
  GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, value, sizeof value);
  return value;
}

struct SeparatorCase {
  const char* setting;
  char separator;
};

class UsersDecimalSeparator : public ::testing::TestWithParam<SeparatorCase> {
 protected:
  void SetUp() override { saved_ = UsersSetting(); }
  // Writes back the separator saved in SetUp, so a case that fails does not leave the user's
  // setting changed.
  void TearDown() override { SetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, saved_.c_str()); }
  std::string saved_;
};

TEST_P(UsersDecimalSeparator, IsTakenWhenItIsOneByte) {
  ASSERT_TRUE(SetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, GetParam().setting));
  EXPECT_EQ(LocaleDecimalSeparator(), GetParam().separator);
}

// The last two settings are longer than one byte, and for them the separator expected is '.'.
INSTANTIATE_TEST_SUITE_P(Settings, UsersDecimalSeparator,
                         ::testing::Values(SeparatorCase{",", ','}, SeparatorCase{".", '.'},
                                           SeparatorCase{"'", '\''}, SeparatorCase{",,", '.'},
                                           SeparatorCase{"...", '.'}));

}  // namespace
