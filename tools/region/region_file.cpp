#include "region_file.h"

#include "ipv4_text.h"

std::string RangeFileText(const std::vector<CidrBlock>& blocks) {
  std::string text;
  for (const CidrBlock& block : blocks)
    text += DottedQuad(block.base) + "/" + std::to_string(block.prefix) + "\n";
  return text;
}
