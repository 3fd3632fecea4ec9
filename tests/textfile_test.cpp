/*
 * Tests the text-file reader on every system by writing exact bytes with TempDir::Write and
 * comparing what ReadAll returns. A table of LineCase values drives one parameterized test through
 * the line-end, Ctrl-Z and raw-byte rules. Separate tests cover a line far longer than one read, a
 * CR LF pair split at the 64 KiB mark, a second reader while the file is open, reads before any
 * Reset, and the messages IoErrorMessage gives for each code.
 */
#include "platform/textfile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "temp_dir.h"
#include "textfile_checks.h"

namespace {

// One line-rule case: name becomes the instance's suffix, bytes is the file's exact content, and
// lines is what ReadAll must return; std::string keeps embedded NULs.
struct LineCase {
  const char* name;
  std::string bytes;
  std::vector<std::string> lines;
};

class TextFileLines : public ::testing::TestWithParam<LineCase> {};

// A fresh TempDir per case, so no case reads another's file.
TEST_P(TextFileLines, ReadsAsTheLineRulesSay) {
  TempDir dir;
  std::string path = dir.Write("f.txt", GetParam().bytes);
  EXPECT_EQ(ReadAll(path), GetParam().lines);
}

using L = std::vector<std::string>;

// A lone CR is dropped, not a line end ("a\rb\n" gives "ab"). A Ctrl-Z that starts a line ends the
// file, but one inside a line is kept. A last line without a line end still counts. BOM, NUL and
// high bytes pass through unchanged. Literals are split after \x1a and \xbf so the next letter,
// itself a hex digit, is not read into the escape.
INSTANTIATE_TEST_SUITE_P(
    Rules, TextFileLines,
    ::testing::Values(LineCase{"Empty", "", L{}}, LineCase{"LfEnds", "a\nb\n", L{"a", "b"}},
                      LineCase{"CrLfEnds", "a\r\nb\r\n", L{"a", "b"}},
                      LineCase{"NoFinalLineEnd", "a\nb", L{"a", "b"}},
                      LineCase{"LoneCrDropped", "a\rb\n", L{"ab"}},
                      LineCase{"CrAtEndOfFile", "a\r", L{"a"}},
                      LineCase{"EmptyLineInside", "a\n\nb\n", L{"a", "", "b"}},
                      LineCase{"TwoLineEndsAtEnd", "a\n\n", L{"a", ""}},
                      LineCase{"OnlyLineEnd", "\n", L{""}},
                      LineCase{"CtrlZStartsLine",
                               "a\n\x1a"
                               "b\nc\n",
                               L{"a"}},
                      LineCase{"CtrlZFirstByte",
                               "\x1a"
                               "a\n",
                               L{}},
                      LineCase{"CtrlZInsideLine",
                               "a\x1a"
                               "b\n",
                               L{"a\x1a"
                                 "b"}},
                      LineCase{"ByteOrderMarkKept",
                               "\xef\xbb\xbf"
                               "a\n",
                               L{"\xef\xbb\xbf"
                                 "a"}},
                      LineCase{"NulBytesKept", std::string("a\0b\n", 4), L{std::string("a\0b", 3)}},
                      LineCase{"HighBytesKept", "\xc2\xcd\xc5\n", L{"\xc2\xcd\xc5"}}),
    [](const auto& info) { return info.param.name; });

// The 5,000,000-byte line has a stray CR at 300000, so it must come back whole at 4,999,999 bytes.
// The reader therefore has to join many fills and apply the lone-CR rule inside them.
TEST(TextFile, ReadsALineLongerThanItsBuffer) {
  TempDir dir;
  std::string longLine(5 * 1000 * 1000, 'x');
  longLine[300000] = '\r';
  std::string path = dir.Write("long.txt", longLine + "\r\nend");
  std::vector<std::string> lines = ReadAll(path);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].size(), longLine.size() - 1);
  EXPECT_EQ(lines[0].find('\r'), std::string::npos);
  EXPECT_EQ(lines[1], "end");
}

// first is 65535 bytes, so its CR is the last of the first 65536 bytes and the LF follows; the
// pair must still end exactly one line.
TEST(TextFile, CrLfSplitAcrossBufferBoundary) {
  TempDir dir;
  std::string first(64 * 1024 - 1, 'a');
  std::string path = dir.Write("split.txt", first + "\r\nb\n");
  EXPECT_EQ(ReadAll(path), (L{first, "b"}));
}

// first stays open while ReadAll opens the same path, so Reset must not hold the file exclusively.
TEST(TextFile, TwoReadersMayShareTheFile) {
  TempDir dir;
  std::string path = dir.Write("shared.txt", "a\n");
  TextFile first(path);
  first.Reset();
  EXPECT_EQ(ReadAll(path), (L{"a"}));
  first.Close();
}

// Never Reset, so both Eof and ReadLn must throw rather than read.
TEST(TextFile, ReadingAClosedFileIsAnError) {
  TextFile file("never-opened.txt");
  EXPECT_THROW(file.Eof(), EInOutError);
  EXPECT_THROW(file.ReadLn(), EInOutError);
}

// Codes 2 to 5 have names; any other code reads "I/O error" followed by its number.
TEST(IoErrorMessage, NamesKnownCodesAndNumbersTheRest) {
  EXPECT_EQ(IoErrorMessage(2), "File not found");
  EXPECT_EQ(IoErrorMessage(3), "Invalid filename");
  EXPECT_EQ(IoErrorMessage(4), "Too many open files");
  EXPECT_EQ(IoErrorMessage(5), "File access denied");
  EXPECT_EQ(IoErrorMessage(32), "I/O error 32");
  EXPECT_EQ(IoErrorMessage(31), "I/O error 31");
}

}  // namespace
