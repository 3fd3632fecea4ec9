#include <gtest/gtest.h>

#include <vector>

#include "Unit1.h"
#include "work_dir.h"

namespace {

std::vector<AnsiString> Entries(const TStringList& list) {
  std::vector<AnsiString> entries;
  for (int i = 0; i < list.Count(); ++i) entries.push_back(list[i]);
  return entries;
}

struct ListCase {
  const char* name;
  std::string bytes;
  std::vector<AnsiString> entries;
};

class BrowserListFile : public ::testing::TestWithParam<ListCase> {};

TEST_P(BrowserListFile, TakesEveryLineButCommentsAndEmptyOnes) {
  WorkDir dir;
  dir.Write("browsers.txt", GetParam().bytes);
  TForm1 form(nullptr);
  form.LoadBrowserList();
  ASSERT_NE(form.BrowserList, nullptr);
  EXPECT_EQ(Entries(*form.BrowserList), GetParam().entries);
}

using E = std::vector<AnsiString>;

INSTANTIATE_TEST_SUITE_P(
    Files, BrowserListFile,
    ::testing::Values(ListCase{"Empty", "", E{}}, ListCase{"CommentsOnly", ";one\n;two\n", E{}},
                      ListCase{"KeepsOrder", "IExplore\n;skip\nNetscape\nOpera\n",
                               E{"IExplore", "Netscape", "Opera"}},
                      ListCase{"BlankBeforeSemicolonIsNoComment", " ;not a comment\n",
                               E{" ;not a comment"}},
                      ListCase{"SemicolonInTheMiddle", "Fire;fox\n", E{"Fire;fox"}},
                      ListCase{"BlanksOnlyKept", "  \t \n", E{"  \t "}},
                      ListCase{"DuplicatesKept", "Opera\nOpera\n", E{"Opera", "Opera"}},
                      ListCase{"CaseAndBlanksUnchanged", " MoZiLLa \r\n", E{" MoZiLLa "}},
                      ListCase{"EmptyLinesSkipped", "a\n\nb\n\n", E{"a", "b"}},
                      ListCase{"NoFinalLineEnd", "a\nb", E{"a", "b"}}),
    [](const auto& info) { return info.param.name; });

TEST(BrowserList, AMissingFileLeavesAnExistingEmptyList) {
  WorkDir dir;
  TForm1 form(nullptr);
  try {
    form.LoadBrowserList();
    FAIL() << "loaded a missing file";
  } catch (const EInOutError& e) {
    EXPECT_EQ(e.Message(), "File not found");
  }
  ASSERT_NE(form.BrowserList, nullptr);
  EXPECT_EQ(form.BrowserList->Count(), 0);
}

}  // namespace
