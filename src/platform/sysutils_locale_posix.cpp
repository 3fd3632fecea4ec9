// The decimal separator from the user's LC_NUMERIC.
#include <langinfo.h>
#include <locale.h>

#include "platform/sysutils.h"

char LocaleDecimalSeparator() {
  locale_t locale = newlocale(LC_NUMERIC_MASK, "", nullptr);
  if (locale == nullptr) return '.';
  const char* radix = nl_langinfo_l(RADIXCHAR, locale);
  char separator = (radix != nullptr && radix[0] != '\0' && radix[1] == '\0') ? radix[0] : '.';
  freelocale(locale);
  return separator;
}
