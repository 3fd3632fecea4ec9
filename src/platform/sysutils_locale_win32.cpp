// The decimal separator from the user's regional settings.
#include <windows.h>

#include "platform/sysutils.h"

char LocaleDecimalSeparator() {
  // Room for one byte, its NUL and one more, so that a longer separator shows.
  char separator[3] = {};
  int length = GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, separator, sizeof separator);
  // The length counts the NUL: 2 is a separator of exactly one byte.
  return length == 2 ? separator[0] : '.';
}
