// The decimal separator from the user's regional settings, and numbers read
// in the "C" locale.
#include <windows.h>

#include <cstdlib>

#include "platform/runtime/sysutils_locale.h"

Extended StrToExtendedInCLocale(const char* text, char** end) {
  // The program never sets a locale of the C run-time, so it reads in the
  // "C" locale; MinGW's own strtold reads the 80-bit type whole.
  return std::strtold(text, end);
}

char LocaleDecimalSeparator() {
  // Room for one byte, its NUL and one more, so that a longer separator shows.
  char separator[3] = {};
  int length = GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, separator, sizeof separator);
  // The length counts the NUL: 2 is a separator of exactly one byte.
  return length == 2 ? separator[0] : '.';
}
