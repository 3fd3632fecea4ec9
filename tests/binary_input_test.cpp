// Files that are no region list, named by their first line: UTF-16 with or
// without a byte-order mark, compressed files and archives; and lists that
// are not taken for one.
#include "binary_input.h"

#include <gtest/gtest.h>

namespace {

std::string Utf16Le(const std::string& ascii) {
  std::string wide;
  for (char c : ascii) (wide += c) += '\0';
  return wide;
}

std::string Utf16Be(const std::string& ascii) {
  std::string wide;
  for (char c : ascii) (wide += '\0') += c;
  return wide;
}

// The first line as it is read: up to its LF, which is "\n\0" or "\0\n".
std::string FirstLine(const std::string& bytes) { return bytes.substr(0, bytes.find('\n')); }

struct KindCase {
  const char* name;
  std::string bytes;  // the file's start
  const char* says;   // a piece of the message; empty: may be a list
};

const KindCase kCases[] = {
    {"PowerShellUtf16", "\xFF\xFE" + Utf16Le("10.0.0.0/8\r\n"), "is UTF-16 text (little-endian"},
    {"Utf16BigEndian", "\xFE\xFF" + Utf16Be("10.0.0.0/8\n"), "is UTF-16 text (big-endian)"},
    {"Utf16LeWithoutMark", Utf16Le("# office\n10.0.0.0/8\n"), "UTF-16 text with no byte-order"},
    {"Utf16BeWithoutMark", Utf16Be("10.0.0.0/8\n"), "UTF-16 text with no byte-order"},
    {"Gzip", std::string("\x1F\x8B\x08\x00\x00\x00\x00\x00", 8), "compressed with gzip"},
    {"Xz",
     std::string("\xFD"
                 "7zXZ\0\0\x04",
                 8),
     "compressed with xz"},
    {"Zstd", "\x28\xB5\x2F\xFD\x24", "compressed with zstd"},
    {"Bzip2", "BZh91AY&SY", "compressed with bzip2"},
    {"Zip", "PK\x03\x04\x14", "a zip archive"},
    {"SevenZip", "7z\xBC\xAF\x27\x1C", "a 7-Zip archive"},
    {"Utf8List", "\xEF\xBB\xBF# office\n10.0.0.0/8\n", ""},
    {"PlainList", "10.0.0.0/8\n", ""},
    {"EmptyFile", "", ""},
    // A NUL in a line of text is only a bad line, told as such.
    {"OneNul", std::string("10.0.\0.0/8\n", 11), ""},
};

class BinaryInput : public ::testing::TestWithParam<KindCase> {};

TEST_P(BinaryInput, NamesWhatTheFileIs) {
  const std::optional<std::string> kind = BinaryInputKind(FirstLine(GetParam().bytes));
  if (*GetParam().says == '\0') {
    EXPECT_FALSE(kind) << *kind;
    return;
  }
  ASSERT_TRUE(kind);
  EXPECT_NE(kind->find(GetParam().says), std::string::npos) << *kind;
}

INSTANTIATE_TEST_SUITE_P(Files, BinaryInput, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
