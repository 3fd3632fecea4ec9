// A registry's delegated statistics file made up for measuring: the
// version line, the summaries, and `records` ipv4 records of the country
// XX that are allocated or assigned, among records of other countries,
// other types and other statuses. Counts are often no power of two and
// starts often unaligned, and many records are neighbours, as a
// registry's are. The same text every time.
#pragma once

#include <string>

constexpr char kSyntheticCountry[] = "XX";

std::string SyntheticDelegatedFile(int records);
