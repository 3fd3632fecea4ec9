// The lines of a region list: what each form names, and what is refused.
#include "region_line.h"

#include <gtest/gtest.h>

namespace {

using K = RegionLine::Kind;

// One row of the table: the text, the kind it must read as, and either the expected run (checked
// only for kRun rows) or a substring the message must contain (checked only for kError rows).
struct Line {
  const char* text;
  K kind;
  AddressRun run;               // for kRun
  const char* error_part = "";  // for kError: a piece of the message
};

// Packs four octets with the first in the top byte, for example A(10, 0, 0, 0) = 10 << 24 =
// 0x0A000000. Going through uint32_t first keeps a first octet of 128 or more from widening as a
// negative int, so A(255, 255, 255, 255) is 0xFFFFFFFF.
constexpr std::uint64_t A(int a, int b, int c, int d) {
  return std::uint64_t{static_cast<std::uint32_t>(a << 24 | b << 16 | c << 8 | d)};
}

const Line kLines[] = {
    {"", K::kNothing, {}},
    {"   \t", K::kNothing, {}},
    {"# office subnets", K::kNothing, {}},
    {"  # indented comment", K::kNothing, {}},
    {"\r", K::kNothing, {}},
    {"10.0.0.0/8", K::kRun, {A(10, 0, 0, 0), A(11, 0, 0, 0)}},
    {"10.0.0.0/8\r", K::kRun, {A(10, 0, 0, 0), A(11, 0, 0, 0)}},
    {"  192.168.4.0/22  # branch", K::kRun, {A(192, 168, 4, 0), A(192, 168, 8, 0)}},
    {"0.0.0.0/0", K::kRun, {0, kAddressCount}},
    {"255.255.255.255/32", K::kRun, {A(255, 255, 255, 255), kAddressCount}},
    {"10.0.0.0-10.0.3.255", K::kRun, {A(10, 0, 0, 0), A(10, 0, 4, 0)}},
    {"10.0.0.7 - 10.0.0.9", K::kRun, {A(10, 0, 0, 7), A(10, 0, 0, 10)}},
    {"0.0.0.0-255.255.255.255", K::kRun, {0, kAddressCount}},
    {"10.1.2.3", K::kRun, {A(10, 1, 2, 3), A(10, 1, 2, 4)}},
    // Numbers as every tool reads them: leading zeros are taken.
    {"10.0.0.0/008", K::kRun, {A(10, 0, 0, 0), A(11, 0, 0, 0)}},
    {"ripencc|SE|ipv4|10.0.0.0|00256|20200101|allocated",
     K::kRun,
     {A(10, 0, 0, 0), A(10, 0, 1, 0)}},
    // The 32 - log2(count) reading of a record would be wrong here: 1000
    // addresses from an unaligned start.
    {"ripencc|SE|ipv4|10.0.0.5|1000|20200101|allocated",
     K::kRun,
     {A(10, 0, 0, 5), A(10, 0, 0, 5) + 1000}},
    {"ripencc|se|ipv4|10.0.0.0|256|20200101|assigned|abc-123|e-stats",
     K::kRun,
     {A(10, 0, 0, 0), A(10, 0, 1, 0)}},
    {"2|ripencc|20240101|3|19830705|20240101|+0100", K::kNothing, {}},
    {"2.3|apnic|20240101|3|19830613|20240101|+1000", K::kNothing, {}},
    {"ripencc|*|ipv4|*|3|summary", K::kNothing, {}},
    {"ripencc|NO|ipv4|10.0.0.0|256|20200101|allocated", K::kPassedOver, {}},
    {"ripencc|SE|ipv6|2001:db8::|32|20200101|allocated", K::kPassedOver, {}},
    {"ripencc|SE|asn|3301|1|19930901|allocated", K::kPassedOver, {}},
    {"ripencc||ipv4|10.0.0.0|256||available", K::kPassedOver, {}},
    {"ripencc|SE|ipv4|10.0.0.0|256|20200101|reserved", K::kPassedOver, {}},
    {"10.1.2.3/8", K::kError, {}, "write 10.0.0.0/8"},
    {"10.0.0.0/33", K::kError, {}, "no prefix length from 0 to 32"},
    {"10.0.0.0/", K::kError, {}, "no prefix length"},
    {"10.0.0.0/8 office", K::kError, {}, "\"8 office\" after the \"/\""},
    {"10.0.0.0/+8", K::kError, {}, "no prefix length"},
    {"10.0.0.0/ 8", K::kError, {}, "no prefix length"},
    {"10.0.0/8", K::kError, {}, "\"10.0.0\" before the \"/\" is no dotted quad"},
    {"10.0.0.9-10.0.0.1", K::kError, {}, "before it starts"},
    {"10.0.0.1-", K::kError, {}, "after the \"-\""},
    {"intranet.example", K::kError, {}, "is no block"},
    {"010.0.0.1", K::kError, {}, "is no block"},
    {"ripencc|SE|ipv4|10.0.0.0", K::kError, {}, "at least 7 fields"},
    {"ripencc|SE|ipv4|10.0.0|256|20200101|allocated", K::kError, {}, "no dotted quad"},
    {"ripencc|SE|ipv4|10.0.0.0|0|20200101|allocated", K::kError, {}, "the count"},
    {"ripencc|SE|ipv4|255.255.255.0|257|20200101|allocated", K::kError, {}, "the count"},
    {"ripencc|SE|ipv4|10.0.0.0|-5|20200101|allocated", K::kError, {}, "the count"},
    {"ripencc|SE|ipv4|10.0.0.0|+256|20200101|allocated", K::kError, {}, "the count"},
    {"ripencc|SE|ipv4|0.0.0.0|4294967297|20200101|allocated", K::kError, {}, "the count"},
};

// SCOPED_TRACE puts the row's text on any failure, so a failing row in the one loop can be found.
TEST(RegionLine, EachFormNamesItsAddressesAndABadLineSaysWhy) {
  for (const Line& line : kLines) {
    SCOPED_TRACE(line.text);
    // Each row is read with the country "SE". SE records become runs and NO records are passed
    // over, and the row spelled "se" shows that the country is matched without regard to case.
    const RegionLine read = ReadRegionLine(line.text, std::string("SE"));
    // The message goes with a wrong kind, so an unexpected kError shows its reason.
    EXPECT_EQ(read.kind, line.kind) << read.error;
    if (line.kind == K::kRun) {
      EXPECT_EQ(read.run, line.run);
    }
    if (line.kind == K::kError) {
      // Only a substring is matched, so the message can be reworded around the checked part.
      EXPECT_NE(read.error.find(line.error_part), std::string::npos) << read.error;
    }
  }
}

// A bad line of any bytes is quoted escaped, and a long one cut: the
// message is one short line that a terminal shows as it is.
TEST(RegionLine, ABadLineIsQuotedEscapedAndCut) {
  const struct {
    std::string line;
    const char* quoted;
  } kBad[] = {
      {"\x1b]0;owned\x07\x1b[2J", "\"\\x1B]0;owned\\x07\\x1B[2J\""},
      {std::string("1\0\0\0", 4), "\"1\\x00\\x00\\x00\""},
      {"10.0.0.0/8\xD4", "\"8\\xD4\" after the \"/\""},
      {"ripencc|SE|ipv4|10.0.0.\x9b|256|20200101|allocated", "\"10.0.0.\\x9B\""},
      {std::string(50 << 20, '7'), "… (52428800 bytes)"},
  };
  for (const auto& bad : kBad) {
    SCOPED_TRACE(bad.quoted);
    const RegionLine read = ReadRegionLine(bad.line, std::string("SE"));
    ASSERT_EQ(read.kind, K::kError);
    EXPECT_NE(read.error.find(bad.quoted), std::string::npos) << read.error;
    EXPECT_LT(read.error.size(), 400u);
    for (char c : read.error) EXPECT_GE(static_cast<unsigned char>(c), 0x20) << read.error;
  }
}

TEST(RegionLine, ADelegatedRecordWithoutACountryIsAnError) {
  const RegionLine record =
      ReadRegionLine("ripencc|SE|ipv4|10.0.0.0|256|20200101|allocated", std::nullopt);
  EXPECT_EQ(record.kind, K::kError);
  EXPECT_NE(record.error.find("--country"), std::string::npos);
  // The header says nothing of a country, and the plain forms need none.
  EXPECT_EQ(ReadRegionLine("ripencc|*|ipv4|*|3|summary", std::nullopt).kind, K::kNothing);
  EXPECT_EQ(ReadRegionLine("10.0.0.0/8", std::nullopt).kind, K::kRun);
}

}  // namespace
