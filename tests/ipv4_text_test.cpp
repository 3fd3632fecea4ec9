// Dotted quads as region lists write them: what is an address, and what is
// refused as unsure.
#include "ipv4_text.h"

#include <gtest/gtest.h>

namespace {

struct Quad {
  const char* text;
  std::optional<std::uint32_t> address;
};

const Quad kQuads[] = {
    {"0.0.0.0", 0},
    {"255.255.255.255", 0xFFFFFFFF},
    {"10.1.2.3", 0x0A010203},
    {"192.168.0.1", 0xC0A80001},
    {"256.0.0.0", std::nullopt},
    {"1.2.3", std::nullopt},
    {"1.2.3.4.5", std::nullopt},
    {"01.2.3.4", std::nullopt},  // octal to some tools
    {"1.2.3.04", std::nullopt},
    {"1.2.3.4 ", std::nullopt},
    {" 1.2.3.4", std::nullopt},
    {"1..3.4", std::nullopt},
    {"1.2.3.", std::nullopt},
    {"+1.2.3.4", std::nullopt},
    {"0x0A.0.0.1", std::nullopt},
    {"1.2.3.1000", std::nullopt},
    {"", std::nullopt},
};

TEST(Ipv4Text, ReadsDottedQuadsAndRefusesTheRest) {
  for (const Quad& quad : kQuads) {
    SCOPED_TRACE(quad.text);
    EXPECT_EQ(ParseDottedQuad(quad.text), quad.address);
    if (quad.address) {
      EXPECT_EQ(DottedQuad(*quad.address), quad.text);
    }
  }
}

}  // namespace
