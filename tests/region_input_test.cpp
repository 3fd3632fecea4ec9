// Whole region lists read from streams: the runs of every line in order,
// the records passed over, and the first bad line by file and number.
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
  const std::vector<AddressRun> expected{{0x0A000000, 0x0A000100},
                                         {0x0A000100, 0x0A00010A},
                                         {0x0A000200, 0x0A000400},
                                         {0x0A090909, 0x0A09090A}};
  EXPECT_EQ(input.Runs(), expected);
  EXPECT_EQ(input.PassedOver(), 1u);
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
