// The locale-bound parts of the run-time library, one file per system
// (sysutils_locale_posix.cpp, sysutils_locale_win32.cpp). The user's decimal
// separator, LocaleDecimalSeparator, is declared in sysutils.h.
#pragma once

#include "platform/sysutils.h"

// Reads a floating-point number written as the "C" locale writes it, as
// strtold does: the value, and in `end` where the reading stopped.
Extended StrToExtendedInCLocale(const char* text, char** end);
