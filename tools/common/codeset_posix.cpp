#include "codeset_posix.h"

#include <iconv.h>
#include <langinfo.h>
#include <locale.h>

#include <cerrno>

namespace {

bool IsUtf8(const std::string& codeset) { return codeset == "UTF-8" || codeset == "utf8"; }

}  // namespace

std::string LocaleCodeset() {
  locale_t locale = newlocale(LC_CTYPE_MASK, "", nullptr);
  if (locale == nullptr) return "ANSI_X3.4-1968";
  std::string codeset = nl_langinfo_l(CODESET, locale);
  freelocale(locale);
  return codeset;
}

std::string FromUtf8(const std::string& utf8, const std::string& codeset) {
  if (IsUtf8(codeset)) return utf8;
  iconv_t convert = iconv_open((codeset + "//TRANSLIT").c_str(), "UTF-8");
  if (convert == reinterpret_cast<iconv_t>(-1)) return utf8;
  std::string out;
  char buffer[256];
  char* in = const_cast<char*>(utf8.data());
  size_t in_left = utf8.size();
  while (in_left > 0) {
    char* next = buffer;
    size_t out_left = sizeof buffer;
    size_t rc = iconv(convert, &in, &in_left, &next, &out_left);
    out.append(buffer, static_cast<size_t>(next - buffer));
    if (rc == static_cast<size_t>(-1) && errno != E2BIG) {
      // A character the set cannot hold at all: skip its bytes.
      out.push_back('?');
      do {
        ++in;
        --in_left;
      } while (in_left > 0 && (static_cast<unsigned char>(*in) & 0xC0) == 0x80);
    }
  }
  iconv_close(convert);
  return out;
}
