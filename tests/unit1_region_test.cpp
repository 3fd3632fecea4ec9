#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <vector>

#include "Unit1.h"
#include "work_dir.h"

namespace {

constexpr Extended k2p24 = 16777216;

std::vector<int> Cells(const TForm1& form) {
  return {form.Octets[1], form.Octets[2], form.Octets[3], form.Octets[4]};
}

// ---------------------------------------------------------------------------
// Dotted address parsing

struct ParseCase {
  const char* text;
  std::vector<int> cells;            // after the call, starting from 7, 7, 7, 7
  std::optional<const char*> error;  // the whole message when it raises
};

class ParseOctetsCase : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseOctetsCase, StoresThePiecesItFinds) {
  TForm1 form(nullptr);
  for (int i = 1; i <= 4; ++i) form.Octets[i] = 7;
  const ParseCase& c = GetParam();
  if (c.error) {
    try {
      form.ParseOctets(c.text);
      FAIL() << "accepted " << c.text;
    } catch (const EConvertError& e) {
      EXPECT_EQ(e.Message(), *c.error);
    }
  } else {
    form.ParseOctets(c.text);
  }
  EXPECT_EQ(Cells(form), c.cells);
}

using V = std::vector<int>;

INSTANTIATE_TEST_SUITE_P(
    Texts, ParseOctetsCase,
    ::testing::Values(
        ParseCase{"10.0.0.0/8", V{10, 0, 0, 0}, {}}, ParseCase{"10.0.0.1/", V{10, 0, 0, 1}, {}},
        ParseCase{"10.0.0.1", V{10, 0, 0, 7}, {}}, ParseCase{"10.0.0/8", V{10, 0, 0, 7}, {}},
        ParseCase{"10/0/0/0/", V{10, 0, 0, 0}, {}}, ParseCase{"", V{7, 7, 7, 7}, {}},
        ParseCase{"no delimiter", V{7, 7, 7, 7}, {}}, ParseCase{"  10.0.0.1/", V{10, 0, 0, 1}, {}},
        ParseCase{"0x0A.0.0.1/", V{10, 0, 0, 1}, {}}, ParseCase{"$a.0.0.1/", V{10, 0, 0, 1}, {}},
        ParseCase{"010.0.0.1/", V{10, 0, 0, 1}, {}}, ParseCase{"300.0.0.1/", V{300, 0, 0, 1}, {}},
        ParseCase{"-2147483648.0.0.1/", V{-2147483647 - 1, 0, 0, 1}, {}},
        ParseCase{"1.2.3.4/anything at all", V{1, 2, 3, 4}, {}},
        ParseCase{"/", V{7, 7, 7, 7}, "'' is not a valid integer value"},
        ParseCase{"10..0.1/", V{10, 7, 7, 7}, "'' is not a valid integer value"},
        ParseCase{"10 .0.0.1/", V{7, 7, 7, 7}, "'10 ' is not a valid integer value"},
        ParseCase{"-$1.0.0.1/", V{7, 7, 7, 7}, "'-$1' is not a valid integer value"},
        ParseCase{"2147483648.0.0.1/", V{7, 7, 7, 7}, "'2147483648' is not a valid integer value"},
        ParseCase{"1.x.2.3/", V{1, 7, 7, 7}, "'x' is not a valid integer value"},
        // Only four cells exist; a fifth number is refused, the first four stay.
        ParseCase{"1.2.3.4.5/8", V{1, 2, 3, 4},
                  "'1.2.3.4.5/8' has more than four numbers ended by \".\" or \"/\""},
        ParseCase{"10.0.0.0/8/", V{10, 0, 0, 0},
                  "'10.0.0.0/8/' has more than four numbers ended by \".\" or \"/\""}));

TEST(AddressValue, SumsTheCellsInExtendedPrecision) {
  TForm1 form(nullptr);
  form.ParseOctets("10.0.0.1/");
  EXPECT_EQ(form.AddressValue(), 10 * k2p24 + 1);
  form.ParseOctets("255.255.255.255/");
  EXPECT_EQ(form.AddressValue(), 4294967295.0L);
  form.ParseOctets("300.0.0.1/");
  EXPECT_EQ(form.AddressValue(), 300 * k2p24 + 1);
  form.ParseOctets("0.0.0.-1/");
  EXPECT_EQ(form.AddressValue(), -1.0L);
}

// ---------------------------------------------------------------------------
// The range file and the membership test

class RegionTable : public ::testing::Test {
 protected:
  void Load(const std::string& bytes) {
    dir.Write("Korvalin.txt", bytes);
    form.LoadRegionTable();
  }
  // The message LoadRegionTable raises for `bytes`; RangeCount must stay 0.
  std::string LoadError(const std::string& bytes) {
    dir.Write("Korvalin.txt", bytes);
    try {
      form.LoadRegionTable();
    } catch (const Exception& e) {
      EXPECT_EQ(form.RangeCount, 0);
      return e.Message();
    }
    return "loaded " + std::to_string(form.RangeCount) + " blocks";
  }
  bool Inside(const char* address) { return form.IsRegionAddress(address); }

  WorkDir dir;
  TForm1 form{nullptr};
};

TEST_F(RegionTable, BlocksHoldTheirAddressesAndNoOthers) {
  Load("10.0.0.0/8\n192.168.0.0/16\n172.16.0.0/12\n10.0.0.5/32\n");
  ASSERT_EQ(form.RangeCount, 4);
  EXPECT_EQ(form.RangeStart[1], 10 * k2p24);
  EXPECT_EQ(form.RangeEnd[1], 11 * k2p24);
  for (const char* inside : {"10.0.0.0", "10.255.255.255", "192.168.255.255", "172.16.0.0",
                             "172.31.255.255", "10.0.0.5"})
    EXPECT_TRUE(Inside(inside)) << inside;
  for (const char* outside : {"9.255.255.255", "11.0.0.0", "192.169.0.0", "172.32.0.0", "8.8.8.8"})
    EXPECT_FALSE(Inside(outside)) << outside;
}

struct BlockCase {
  const char* line;
  Extended start;
  Extended size;
};

class RangeLine : public ::testing::TestWithParam<BlockCase> {};

TEST_P(RangeLine, GivesItsBlock) {
  WorkDir dir;
  dir.Write("Korvalin.txt", GetParam().line);
  TForm1 form(nullptr);
  form.LoadRegionTable();
  ASSERT_EQ(form.RangeCount, 1);
  EXPECT_EQ(form.RangeStart[1], GetParam().start);
  EXPECT_EQ(form.RangeEnd[1] - form.RangeStart[1], GetParam().size);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, RangeLine,
    ::testing::Values(
        BlockCase{"10.0.0.0/8", 10 * k2p24, k2p24}, BlockCase{"0.0.0.0/0", 0, 4294967296.0L},
        BlockCase{"10.0.0.5/32", 10 * k2p24 + 5, 1},
        BlockCase{"10.0.0.0/123", 10 * k2p24, 1048576},  // prefix text "12"
        BlockCase{"10.0.0.0/8 ", 10 * k2p24, k2p24}, BlockCase{"10.0.0.0/ 8", 10 * k2p24, k2p24},
        BlockCase{"10.0.0.0/-8", 10 * k2p24, 1099511627776.0L},
        BlockCase{"10.1.2.3/8", 10 * k2p24 + 65536 * 1 + 2 * 256 + 3, k2p24},
        BlockCase{"10.0.0.0/33", 10 * k2p24, 0.5L}, BlockCase{"$0A.0x0.0.0/8", 10 * k2p24, k2p24},
        // No slash: the first two characters are the prefix text.
        BlockCase{"10.0.0.0", 10 * k2p24, 4194304},
        BlockCase{"10.0.0.0/8\r\n", 10 * k2p24, k2p24}));

TEST_F(RegionTable, LowBitsOfTheStartAreKept) {
  Load("10.1.2.3/8\n");
  EXPECT_FALSE(Inside("10.1.2.2"));
  EXPECT_TRUE(Inside("10.1.2.3"));
  EXPECT_TRUE(Inside("11.1.2.2"));
  EXPECT_FALSE(Inside("11.1.2.3"));
}

TEST_F(RegionTable, OverlappingAndRepeatedBlocksBothCount) {
  Load("10.0.0.0/8\n10.0.0.0/16\n10.0.0.0/8\n11.0.0.0/8");
  EXPECT_EQ(form.RangeCount, 4);
  EXPECT_TRUE(Inside("10.200.0.1"));
  EXPECT_TRUE(Inside("11.0.0.1"));
}

TEST_F(RegionTable, AnEmptyFileLoadsNothingAndEverythingIsOutside) {
  Load("");
  EXPECT_EQ(form.RangeCount, 0);
  EXPECT_FALSE(Inside("10.0.0.1"));
}

TEST_F(RegionTable, ALineWithoutItsFourthNumberKeepsTheOneBefore) {
  Load("1.2.3.4/32\n10.0.0/8\n");
  EXPECT_EQ(form.RangeStart[2], 10 * k2p24 + 4);
}

TEST_F(RegionTable, FiftyLinesLoadAndAFiftyFirstStopsTheLoad) {
  std::string fifty;
  for (int i = 1; i <= 50; ++i) fifty += std::to_string(i) + ".0.0.0/8\n";
  Load(fifty);
  EXPECT_EQ(form.RangeCount, 50);
  EXPECT_TRUE(Inside("50.1.2.3"));
  // The limit is met before the 51st line is parsed, whatever it holds.
  for (const char* fifty_first : {"51.0.0.0/8\n", "not a block\n", "\n"}) {
    TForm1 fresh(nullptr);
    dir.Write("Korvalin.txt", fifty + fifty_first);
    try {
      fresh.LoadRegionTable();
      ADD_FAILURE() << "51 lines loaded";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), "More than 50 blocks in Korvalin.txt") << fifty_first;
    }
    EXPECT_EQ(fresh.RangeCount, 0);
  }
}

// Lines have no length limit: a block followed by 64 MiB of blanks loads,
// and so does the line after it.
TEST_F(RegionTable, ALineOf64MiBLoadsItsBlock) {
  Load("10.0.0.0/8" + std::string(64 << 20, ' ') + "\n192.168.0.0/16\n");
  EXPECT_EQ(form.RangeCount, 2);
  EXPECT_EQ(form.RangeEnd[1] - form.RangeStart[1], k2p24);
  EXPECT_TRUE(Inside("192.168.1.1"));
}

TEST_F(RegionTable, AFileOfNulBytesIsRefusedAtItsFirstLine) {
  EXPECT_EQ(LoadError(std::string(4096, '\0')),
            "'" + std::string(2, '\0') + "' is not a valid floating point value");
}

TEST_F(RegionTable, CtrlZAtTheStartOfALineEndsTheFile) {
  Load(
      "10.0.0.0/8\n\x1a"
      "garbage that is never read\n");
  EXPECT_EQ(form.RangeCount, 1);
}

TEST_F(RegionTable, CrLfAndLfLoadTheSameTable) {
  Load("10.0.0.0/8\r\n192.168.0.0/16\r\n");
  TForm1 lf(nullptr);
  dir.Write("Korvalin.txt", "10.0.0.0/8\n192.168.0.0/16\n");
  lf.LoadRegionTable();
  ASSERT_EQ(form.RangeCount, lf.RangeCount);
  for (int i = 1; i <= form.RangeCount; ++i) {
    EXPECT_EQ(form.RangeStart[i], lf.RangeStart[i]);
    EXPECT_EQ(form.RangeEnd[i], lf.RangeEnd[i]);
  }
}

struct LoadFailure {
  const char* bytes;
  const char* message;
};

class RangeFileFailure : public RegionTable, public ::testing::WithParamInterface<LoadFailure> {};

TEST_P(RangeFileFailure, StopsTheLoadWithItsMessage) {
  EXPECT_EQ(LoadError(GetParam().bytes), GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    Files, RangeFileFailure,
    ::testing::Values(LoadFailure{"10.0.0.0/8\n\n", "'' is not a valid floating point value"},
                      LoadFailure{"\n", "'' is not a valid floating point value"},
                      LoadFailure{"   \n", "'  ' is not a valid floating point value"},
                      LoadFailure{"10.0.0.0/\n", "'' is not a valid floating point value"},
                      LoadFailure{"10.0.0.0/8,\n", "'8,' is not a valid floating point value"},
                      LoadFailure{"10.0.0.0/x\n", "'x' is not a valid floating point value"},
                      LoadFailure{"10.0.0.0 /8\n", "'0 ' is not a valid integer value"},
                      LoadFailure{"\xef\xbb\xbf"
                                  "10.0.0.0/8\n",
                                  "'\xef\xbb\xbf"
                                  "10' is not a valid integer value"},
                      LoadFailure{"10.0.0.0/8\n10.a.0.0/8\n", "'a' is not a valid integer value"}));

TEST_F(RegionTable, ACommaSeparatorReadsTheCommaAsPartOfTheNumber) {
  DecimalSeparator = ',';
  Load("10.0.0.0/8,\n");
  DecimalSeparator = '.';
  EXPECT_EQ(form.RangeEnd[1] - form.RangeStart[1], k2p24);
}

TEST_F(RegionTable, AMissingFileRaisesFileNotFound) {
  try {
    form.LoadRegionTable();
    FAIL();
  } catch (const EInOutError& e) {
    EXPECT_EQ(e.ErrorCode, 2);
    EXPECT_EQ(e.Message(), "File not found");
  }
}

TEST_F(RegionTable, ABadAddressRaisesEvenWithNoBlockLoaded) {
  EXPECT_EQ(form.RangeCount, 0);
  try {
    form.IsRegionAddress("");
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), "'' is not a valid integer value");
  }
}

}  // namespace
