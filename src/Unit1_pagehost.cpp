// The page host of a window information text.
#include "Unit1_core.h"

AnsiString PageHost(const AnsiString& text) {
  // Characters 9 to 263: past the opening quote and "http://".
  AnsiString piece = text.size() >= 9 ? text.substr(8, 255) : AnsiString();
  size_t slash = piece.find('/');
  return slash == AnsiString::npos ? AnsiString() : piece.substr(0, slash);
}
