// Blocks as Korvalin's range file: one a.b.c.d/n a line, each ended by LF,
// and nothing else (no comment, no blank line), which Korvalin reads as
// meant: the prefix is one or two digits, all it reads after the "/".
#pragma once

#include <string>
#include <vector>

#include "address_set.h"

std::string RangeFileText(const std::vector<CidrBlock>& blocks);
