// The region lists given to korvalin-region, read line by line
// (region_line.h): the union of the runs they name, and the first line that
// cannot be read, by file and line number.
//
// Memory: the runs are merged as they come, so that what is held stays
// within about twice the runs of the region read so far (and a few
// thousand), however many lines name the same addresses.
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

  // The union of the runs read, as MergeRuns gives it.
  const std::vector<AddressRun>& Runs() const { return runs_; }
  // Hands the union over, leaving none.
  std::vector<AddressRun> TakeRuns() { return std::move(runs_); }
  // The lines that named a run.
  std::size_t RangesRead() const { return ranges_read_; }
  // Delegated records of other countries, types or statuses.
  std::size_t PassedOver() const { return passed_over_; }

 private:
  void Merge();

  std::optional<std::string> country_;
  std::vector<AddressRun> runs_;  // merged up to merged_, then as read
  std::size_t merged_ = 0;
  std::size_t ranges_read_ = 0;
  std::size_t passed_over_ = 0;
};
