// The region lists given to korvalin-region, read line by line
// (region_line.h): the runs they name, and the first line that cannot be
// read, by file and line number.
#pragma once

#include <cstddef>
#include <istream>
#include <optional>
#include <string>
#include <vector>

#include "address_set.h"

struct InputError {
  std::string file;
  int line = 0;  // from 1
  std::string message;
};

class RegionInput {
 public:
  explicit RegionInput(std::optional<std::string> country) : country_(std::move(country)) {}

  // Reads every line of `in`, named `file` in errors, until its end or the
  // first line that cannot be read, which it gives.
  std::optional<InputError> Read(std::istream& in, const std::string& file);

  const std::vector<AddressRun>& Runs() const { return runs_; }
  // Delegated records of other countries, types or statuses.
  std::size_t PassedOver() const { return passed_over_; }

 private:
  std::optional<std::string> country_;
  std::vector<AddressRun> runs_;
  std::size_t passed_over_ = 0;
};
