// A line of a Regional Internet Registry's delegated statistics file:
//     registry|cc|type|start|value|date|status[|opaque-id[|extensions...]]
// after a version line (2|registry|serial|records|startdate|enddate|UTC
// offset) and summary lines (registry|*|type|*|count|summary).
//
// An ipv4 record's start is a dotted quad and its value a count of
// addresses, often no power of two, from a start often not aligned to it.
// Only ipv4 records of the chosen country with the status allocated or
// assigned belong to the region; the country is where the holder is
// registered, not where its servers stand.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "address_set.h"

struct DelegatedLine {
  enum class Kind {
    kHeader,      // the version line or a summary line
    kTaken,       // an ipv4 record of the country, allocated or assigned: `run`
    kPassedOver,  // a record of another country, type or status
    kError,       // `error` tells what is wrong
  };
  Kind kind = Kind::kError;
  AddressRun run;
  std::string error;
};

// Whether `line` is written in the delegated statistics format: it holds a "|".
bool IsDelegatedLine(std::string_view line);

// What `line` (without its line end) says for the two-letter country code
// `country`, compared without regard to case; with no country a record is
// an error, since the file speaks of every country of its registry.
DelegatedLine ReadDelegatedLine(std::string_view line, const std::optional<std::string>& country);
