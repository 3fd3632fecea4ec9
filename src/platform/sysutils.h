// The run-time library's exceptions, number conversions and formatter.
//
// All text of the system is 8-bit (code page 1251) and travels in
// std::string, one byte a character.
#pragma once

#include <exception>
#include <string>

using AnsiString = std::string;

// The 80-bit extended type with its 64-bit mantissa on x86-64.
using Extended = long double;

// Base of every error the program raises; carries the message shown in the
// error box.
class Exception : public std::exception {
 public:
  explicit Exception(AnsiString message) : message_(std::move(message)) {}
  const AnsiString& Message() const { return message_; }
  const char* what() const noexcept override { return message_.c_str(); }

 private:
  AnsiString message_;
};

// A failed file operation; ErrorCode is the Windows-style code behind it.
class EInOutError : public Exception {
 public:
  EInOutError(int error_code, AnsiString message)
      : Exception(std::move(message)), ErrorCode(error_code) {}
  int ErrorCode;
};

// A text that a number conversion refused.
class EConvertError : public Exception {
 public:
  using Exception::Exception;
};

// The silent kind: the error box shows nothing for it.
class EAbort : public Exception {
 public:
  using Exception::Exception;
};

// Memory ran out.
class EOutOfMemory : public Exception {
 public:
  EOutOfMemory() : Exception("Out of memory") {}
};

// An index outside an array's declared bounds.
class ERangeError : public Exception {
 public:
  ERangeError() : Exception("Range check error") {}
};

// Raises the silent EAbort.
[[noreturn]] void Abort();

// printf-style formatting into an AnsiString.
AnsiString Format(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Decimal or hexadecimal ("$", "x", "X", "0x", "0X") 32-bit integer after
// leading spaces; raises EConvertError for anything else.
int StrToInt(const AnsiString& text);

// Decimal floating point with DecimalSeparator; raises EConvertError.
Extended StrToFloat(const AnsiString& text);

// The user's decimal separator, read from the locale once at start ("."
// when the locale gives none, or one longer than a byte).
extern char DecimalSeparator;

// What the locale named by the environment gives as decimal separator.
char LocaleDecimalSeparator();
