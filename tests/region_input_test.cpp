// Whole region lists read from streams: the union of every line's run, the
// lines read and the records passed over, and the first bad line by file
// and number.
#include "region_input.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

void ExpectReads(RegionInput& input, std::istream& in, const std::string& file) {
  const std::optional<InputError> error = input.Read(in, file);
  EXPECT_FALSE(error) << error->file << ":" << error->line << ": " << error->message;
}

TEST(RegionInput, ReadsAMixOfFormsAndFiles) {
  RegionInput input(std::string("SE"));
  std::istringstream office("\xEF\xBB\xBF# office\r\n10.0.0.0/24\r\n\r\n10.0.1.0-10.0.1.9\r\n");
  std::istringstream registry(
      "2|ripencc|20240101|2|19830705|20240101|+0100\n"
      "ripencc|*|ipv4|*|2|summary\n"
      "ripencc|SE|ipv4|10.0.2.0|512|20200101|allocated\n"
      "ripencc|DK|ipv4|10.0.4.0|512|20200101|allocated\n"
      "10.9.9.9");  // no line end after the last line
  ExpectReads(input, office, "office.txt");
  ExpectReads(input, registry, "delegated");
  // The first two lines touch: one run.
  const std::vector<AddressRun> expected{
      {0x0A000000, 0x0A00010A}, {0x0A000200, 0x0A000400}, {0x0A090909, 0x0A09090A}};
  EXPECT_EQ(input.Runs(), expected);
  EXPECT_EQ(input.RangesRead(), 4u);
  EXPECT_EQ(input.PassedOver(), 1u);
}

// A list that names the same two addresses a million times gives the
// region's two runs.
TEST(RegionInput, KeepsTheRegionsRunsNotTheLines) {
  RegionInput input(std::nullopt);
  std::string list;
  for (int i = 0; i < 1000000; ++i) list += i % 2 ? "10.0.0.1\n" : "10.0.0.7\n";
  std::istringstream in(list);
  ExpectReads(input, in, "list");
  EXPECT_EQ(input.RangesRead(), 1000000u);
  EXPECT_EQ(input.Runs(),
            (std::vector<AddressRun>{{0x0A000001, 0x0A000002}, {0x0A000007, 0x0A000008}}));
}

TEST(RegionInput, TheFirstBadLineIsToldByFileAndNumber) {
  RegionInput input(std::nullopt);
  std::istringstream list("10.0.0.0/8\n# fine\n10.1.2.3/8\n300.0.0.0/8\n");
  const std::optional<InputError> error = input.Read(list, "office.txt");
  ASSERT_TRUE(error);
  EXPECT_EQ(error->file, "office.txt");
  EXPECT_EQ(error->line, 3);
  EXPECT_NE(error->message.find("10.0.0.0/8"), std::string::npos) << error->message;
}

// A file that is no list is named for what it is, not by a line of it.
TEST(RegionInput, AUtf16FileIsNamedAsSuch) {
  RegionInput input(std::nullopt);
  std::istringstream list(
      std::string("\xFF\xFE"
                  "1\0"
                  "0\0.\0"
                  "0\0\n\0",
                  12));
  const std::optional<InputError> error = input.Read(list, "office.txt");
  ASSERT_TRUE(error);
  EXPECT_EQ(error->line, 0);
  EXPECT_NE(error->message.find("UTF-16"), std::string::npos) << error->message;
}

// A line with no end (a device, a binary file) is read only so far; its
// beginning is what the message quotes.
TEST(RegionInput, AnEndlessLineIsCutAndTold) {
  RegionInput input(std::nullopt);
  std::istringstream list("10.0.0.0/8\n" + std::string(3 << 20, 'x'));
  const std::optional<InputError> error = input.Read(list, "list");
  ASSERT_TRUE(error);
  EXPECT_EQ(error->line, 2);
  EXPECT_NE(error->message.find("longer than 1048576 bytes"), std::string::npos);
  EXPECT_LT(error->message.size(), 400u) << error->message.substr(0, 400);
}

// A comment may run on for as long as it likes: only its text is cut.
TEST(RegionInput, ALongCommentIsOnlyAComment) {
  RegionInput input(std::nullopt);
  std::istringstream list("10.0.0.0/8 #" + std::string(3 << 20, 'x') + "\n10.1.0.0/16\n");
  ExpectReads(input, list, "list");
  EXPECT_EQ(input.Runs(), (std::vector<AddressRun>{{0x0A000000, 0x0B000000}}));
  EXPECT_EQ(input.RangesRead(), 2u);
}

TEST(RegionInput, AByteOrderMarkCountsOnlyAtTheStartOfAFile) {
  RegionInput input(std::nullopt);
  std::istringstream list(
      "10.0.0.0/8\n\xEF\xBB\xBF"
      "10.1.0.0/16\n");
  const std::optional<InputError> error = input.Read(list, "list");
  ASSERT_TRUE(error);
  EXPECT_EQ(error->line, 2);
}

}  // namespace
