// The decimal separator from the user's LC_NUMERIC.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/sysutils.h"

namespace {

TEST(LocaleDecimalSeparator, FallsBackToFullStopForAnUnknownLocale) {
  setenv("LC_ALL", "xx_NOWHERE.UTF-8", 1);
  EXPECT_EQ(LocaleDecimalSeparator(), '.');
  setenv("LC_ALL", "C", 1);
  EXPECT_EQ(LocaleDecimalSeparator(), '.');
  unsetenv("LC_ALL");
}

// Builds a Russian locale in a private directory; its decimal separator is
// a comma.
TEST(LocaleDecimalSeparator, ReadsTheUsersLocale) {
  char dir[] = "/tmp/korvalin-locale-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  std::string command =
      std::string("localedef -i ru_RU -f UTF-8 ") + dir + "/ru_RU.UTF-8 >/dev/null 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << "localedef failed";
  setenv("LOCPATH", dir, 1);
  setenv("LC_ALL", "ru_RU.UTF-8", 1);
  EXPECT_EQ(LocaleDecimalSeparator(), ',');
  unsetenv("LC_ALL");
  unsetenv("LOCPATH");
  std::system((std::string("rm -rf ") + dir).c_str());
}

}  // namespace
