// The decimal separator from the user's LC_NUMERIC, and numbers read in the
// "C" locale whatever the process's own.
#include <langinfo.h>
#include <locale.h>

#include <cstdlib>

#include "platform/runtime/sysutils_locale.h"

namespace {

// The C library's reader of "C"-locale numbers, made once.
locale_t CLocale() {
  static locale_t c_locale = newlocale(LC_NUMERIC_MASK, "C", nullptr);
  return c_locale;
}

}  // namespace

Extended StrToExtendedInCLocale(const char* text, char** end) {
  return strtold_l(text, end, CLocale());
}

char LocaleDecimalSeparator() {
  locale_t locale = newlocale(LC_NUMERIC_MASK, "", nullptr);
  if (locale == nullptr) return '.';
  const char* radix = nl_langinfo_l(RADIXCHAR, locale);
  char separator = (radix != nullptr && radix[0] != '\0' && radix[1] == '\0') ? radix[0] : '.';
  freelocale(locale);
  return separator;
}
