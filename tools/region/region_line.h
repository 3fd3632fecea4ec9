// A line of a region list, as an office's administrator writes one: a CIDR
// block (10.0.0.0/8), a range (10.0.0.0-10.0.3.255, blanks around the "-"
// allowed), a single address (10.1.2.3), or a line of a registry's
// delegated statistics file (delegated_line.h). A "#" starts a comment
// that runs to the line's end; blanks and tabs around the text, a CR before
// the line end, and blank or comment lines say nothing.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "address_set.h"

struct RegionLine {
  enum class Kind {
    kNothing,     // blank, a comment, or a delegated file's header
    kRun,         // the addresses of `run`
    kPassedOver,  // a delegated record that is not the region's
    kError,       // `error` tells what is wrong
  };
  Kind kind = Kind::kNothing;
  AddressRun run;
  std::string error;
};

// What `line` (without its LF) says; `country` chooses a delegated file's
// records (delegated_line.h).
RegionLine ReadRegionLine(std::string_view line, const std::optional<std::string>& country);
