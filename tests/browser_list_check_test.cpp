// The browser list as korvalin-check reports it: each line's kind and
// warnings, and the names it reports against what the window loads.
#include "browser_list_check.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "Unit1_core.h"
#include "child_processes.h"
#include "work_dir.h"

namespace {

using W = BrowserListWarning;
using Kind = BrowserListLine::Kind;

struct ListLine {
  Kind kind;
  std::set<BrowserListWarning> warnings;
};

struct ListCase {
  const char* name;
  std::string file;
  std::vector<ListLine> lines;
};

std::set<BrowserListWarning> Kinds(const BrowserListLine& line) {
  std::set<BrowserListWarning> kinds;
  for (const BrowserListNote& note : line.notes) kinds.insert(note.kind);
  return kinds;
}

// No program of these names exists on the test's PATH.
const ListCase kCases[] = {
    {"Names", "KorvalinTestA\nKorvalinTestB\n", {{Kind::kName, {}}, {Kind::kName, {}}}},
    {"Comment", ";KorvalinTestA\nKorvalinTestB\n", {{Kind::kComment, {}}, {Kind::kName, {}}}},
    {"BlankThenSemicolonIsAName", " ;KorvalinTestA\n", {{Kind::kName, {W::kLeadingBlank}}}},
    {"LeadingBlank", " KorvalinTestA\n", {{Kind::kName, {W::kLeadingBlank}}}},
    {"LeadingTab", "\tKorvalinTestA\n", {{Kind::kName, {W::kLeadingBlank}}}},
    {"TrailingBlank", "KorvalinTestA \n", {{Kind::kName, {W::kTrailingBlank}}}},
    {"TrailingBlankBeforeCrLf", "KorvalinTestA \r\n", {{Kind::kName, {W::kTrailingBlank}}}},
    {"BlankOnly", " \n", {{Kind::kName, {W::kLeadingBlank, W::kTrailingBlank}}}},
    {"EmptyLine",
     "KorvalinTestA\n\nKorvalinTestB\n",
     {{Kind::kName, {}}, {Kind::kEmpty, {W::kEmptyLine}}, {Kind::kName, {}}}},
    {"TwoLineEndsAtTheEnd",
     "KorvalinTestA\n\n",
     {{Kind::kName, {}}, {Kind::kEmpty, {W::kEmptyLine}}}},
    {"LongestName", "K" + std::string(236, 'a') + "\n", {{Kind::kName, {}}}},
    {"NameTooLong", "K" + std::string(237, 'a') + "\n", {{Kind::kName, {W::kNameTooLong}}}},
};

class BrowserListCheck : public ::testing::TestWithParam<ListCase> {
 protected:
  WorkDir dir;
};

TEST_P(BrowserListCheck, ReportsEachLinesKindAndWarnings) {
  const ListCase& c = GetParam();
  dir.Write("browsers.txt", c.file);
  const BrowserListReport report = CheckBrowserList();
  EXPECT_FALSE(report.file_error);
  ASSERT_EQ(report.lines.size(), c.lines.size());
  for (std::size_t i = 0; i < c.lines.size(); ++i) {
    EXPECT_EQ(report.lines[i].number, static_cast<int>(i + 1));
    EXPECT_EQ(report.lines[i].kind, c.lines[i].kind) << "line " << i + 1;
    EXPECT_EQ(Kinds(report.lines[i]), c.lines[i].warnings) << "line " << i + 1;
  }
}

TEST_P(BrowserListCheck, ReportsAsNamesWhatTheWindowAsks) {
  dir.Write("browsers.txt", GetParam().file);
  const BrowserListReport report = CheckBrowserList();
  std::vector<std::string> reported;
  for (const BrowserListLine& line : report.lines)
    if (line.kind == Kind::kName) reported.push_back(line.text);
  TForm1Core window;
  window.LoadBrowserList();
  std::vector<std::string> loaded;
  for (int i = 0; i < window.BrowserList->Count(); ++i) loaded.push_back((*window.BrowserList)[i]);
  EXPECT_EQ(reported, loaded);
}

INSTANTIATE_TEST_SUITE_P(Files, BrowserListCheck, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(BrowserListCheckNames, TheLimitIsWhatTheStartAttemptsBufferHolds) {
  EXPECT_EQ(LongestServiceName(), 237u);
}

TEST(BrowserListCheckNames, ANameThatIsAProgramOnPathIsMarked) {
  WorkDir dir;
  TempDir bin;
  WriteScript(bin.Path(), "KorvalinTestBrowser", "exit 0\n");
  PathPrefix path(bin.Path());
  dir.Write("browsers.txt", "KorvalinTestBrowser\nKorvalinTestOther\n");
  const BrowserListReport report = CheckBrowserList();
  ASSERT_EQ(report.lines.size(), 2u);
  EXPECT_EQ(Kinds(report.lines[0]), std::set<BrowserListWarning>{W::kProgramOnPath});
  EXPECT_NE(report.lines[0].notes[0].text.find("KorvalinTestBrowser WWW_GetWindowInfo"),
            std::string::npos);
  EXPECT_TRUE(report.lines[1].notes.empty());
}

TEST(BrowserListCheckFile, AMissingFileIsTheErrorBoxOfItsOpen) {
  WorkDir dir;
  const BrowserListReport report = CheckBrowserList();
  ASSERT_TRUE(report.file_error);
  EXPECT_EQ(report.file_error->text, "File not found.");
  EXPECT_TRUE(report.lines.empty());
}

}  // namespace
