// korvalin-region's report for a person: what was read, what the exact
// region would need, what was written, and what that misjudges each way,
// with the largest pieces misjudged.
#pragma once

#include <string>

#include "region_outcome.h"

// How many of the largest misjudged pieces each way the report names.
constexpr std::size_t kLargestPieces = 5;

std::string RegionReportText(const RegionOutcome& outcome);
