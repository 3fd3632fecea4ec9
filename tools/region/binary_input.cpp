#include "binary_input.h"

namespace {

using namespace std::string_view_literals;

constexpr const char kSaveAsText[] =
    "save it as UTF-8 or ASCII (in PowerShell: Out-File -Encoding ascii)";

struct Signature {
  std::string_view bytes;
  const char* what;
  const char* mend;
};

const Signature kSignatures[] = {
    {"\xFF\xFE"sv, "is UTF-16 text (little-endian, as Windows PowerShell writes it)", kSaveAsText},
    {"\xFE\xFF"sv, "is UTF-16 text (big-endian)", kSaveAsText},
    {"\x1F\x8B"sv, "is compressed with gzip", "uncompress it first (gunzip)"},
    {"\xFD"
     "7zXZ\0"sv,
     "is compressed with xz", "uncompress it first (unxz)"},
    {"\x28\xB5\x2F\xFD"sv, "is compressed with zstd", "uncompress it first (unzstd)"},
    {"BZh"sv, "is compressed with bzip2", "uncompress it first (bunzip2)"},
    {"PK\x03\x04"sv, "is a zip archive", "take the list out of it first (unzip)"},
    {"7z\xBC\xAF\x27\x1C"sv, "is a 7-Zip archive", "take the list out of it first"},
};

// Every other byte NUL, from `first` on: ASCII text in UTF-16 without a
// byte-order mark.
bool NulEveryOtherByte(std::string_view line, std::size_t first) {
  if (line.size() < 2) return false;
  for (std::size_t i = first; i < line.size(); i += 2)
    if (line[i] != '\0') return false;
  return true;
}

}  // namespace

std::optional<std::string> BinaryInputKind(std::string_view first_line) {
  for (const Signature& signature : kSignatures)
    if (first_line.substr(0, signature.bytes.size()) == signature.bytes)
      return std::string(signature.what) + ": " + signature.mend;
  // UTF-16's line end is "\n\0" or "\0\n", so the first line read up to
  // the LF holds NULs at every odd or every even place.
  if (NulEveryOtherByte(first_line, 1) || NulEveryOtherByte(first_line, 0))
    return std::string(
               "looks like UTF-16 text with no byte-order mark (every other byte is NUL): ") +
           kSaveAsText;
  return std::nullopt;
}
