#include "synthetic_delegated.h"

#include <cstdint>
#include <random>

namespace {

std::string Quad(std::uint64_t address) {
  return std::to_string(address >> 24 & 255) + "." + std::to_string(address >> 16 & 255) + "." +
         std::to_string(address >> 8 & 255) + "." + std::to_string(address & 255);
}

// Counts as registries give them: mostly powers of two from a /24 to a
// /12, some sums of two (768, 1536, 2560, ...), now and then an odd count.
std::uint64_t Count(std::mt19937& random) {
  const std::uint64_t power = std::uint64_t{256} << (random() % 9);
  switch (random() % 8) {
    case 0:
    case 1:
      return power + (power >> (1 + random() % 3));
    case 2:
      return 1 + random() % 5000;
    default:
      return power;
  }
}

}  // namespace

std::string SyntheticDelegatedFile(int records) {
  std::mt19937 random(20261217);
  std::string body;
  int lines = 0;
  std::uint64_t at = std::uint64_t{2} << 24;  // 2.0.0.0
  for (int taken = 0; taken < records;) {
    const std::uint64_t count = Count(random);
    // Most records follow on, some after a gap of another holder's.
    if (random() % 3 == 0) at += std::uint64_t{256} << (random() % 12);
    if (random() % 5 == 0) at += random() % 256;  // a start off every boundary
    if (at + count >= std::uint64_t{224} << 24) at = std::uint64_t{2} << 24;
    const char* country = kSyntheticCountry;
    const char* status = random() % 2 ? "allocated" : "assigned";
    switch (random() % 10) {
      case 0:
        country = "YY";
        break;
      case 1:
        status = "reserved";
        break;
      case 2:
        body += "ripencc|" + std::string(kSyntheticCountry) + "|asn|" +
                std::to_string(64512 + lines) + "|1|20100101|allocated\n";
        ++lines;
        ++taken;
        break;
      default:
        ++taken;
    }
    body += "ripencc|" + std::string(country) + "|ipv4|" + Quad(at) + "|" + std::to_string(count) +
            "|20" + std::to_string(10 + random() % 15) + "0101|" + status + "|" +
            std::to_string(random()) + "\n";
    ++lines;
    at += count;
  }
  return "2|ripencc|20261217|" + std::to_string(lines) + "|19830705|20261217|+0100\n" +
         "ripencc|*|asn|*|0|summary\nripencc|*|ipv4|*|" + std::to_string(lines) +
         "|summary\nripencc|*|ipv6|*|0|summary\n" + body;
}
