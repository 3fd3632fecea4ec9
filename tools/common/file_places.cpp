#include "file_places.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// A sample or a region of 50 blocks is a few hundred bytes; a file this
// large is no copy of the sample, and is not read into memory to find out.
constexpr std::uintmax_t kLargestSample = 1 << 20;

std::string Problem(const std::error_code& error) { return error.message(); }

}  // namespace

std::string PathText(const fs::path& path) { return path.u8string(); }

PlaceState StateOfPlace(const fs::path& file, std::string* problem) {
  std::error_code error;
  const fs::file_status link = fs::symlink_status(file, error);
  if (link.type() == fs::file_type::not_found) return PlaceState::kAbsent;
  if (error) {
    // A folder on the way that cannot be searched, for instance.
    *problem = Problem(error);
    return PlaceState::kUnreadable;
  }
  const fs::file_status target = fs::status(file, error);
  if (target.type() == fs::file_type::not_found) {
    *problem = "a link to a file that is not there";
    return PlaceState::kUnreadable;
  }
  if (error || target.type() != fs::file_type::regular) {
    *problem = error ? Problem(error) : "not a file";
    return PlaceState::kUnreadable;
  }
  errno = 0;
  std::ifstream opened(file, std::ios::binary);
  if (!opened) {
    const int code = errno;
    *problem = code != 0 ? std::strerror(code) : "cannot be opened";
    return PlaceState::kUnreadable;
  }
  return PlaceState::kReadable;
}

bool SameBytes(const fs::path& one, const fs::path& other) {
  std::error_code error;
  const std::uintmax_t size = fs::file_size(one, error);
  if (error || size > kLargestSample || fs::file_size(other, error) != size || error) return false;
  std::ifstream a(one, std::ios::binary), b(other, std::ios::binary);
  if (!a || !b) return false;
  const std::string bytes_a{std::istreambuf_iterator<char>(a), {}};
  const std::string bytes_b{std::istreambuf_iterator<char>(b), {}};
  return !a.bad() && !b.bad() && bytes_a == bytes_b;
}

ChosenFile ChooseFileIn(const FilePlaces& places, const std::string& name) {
  ChosenFile chosen;
  chosen.name = name;
  FileFacts& facts = chosen.facts;
  std::string ignored;
  const fs::path own = places.own.empty() ? fs::path() : places.own / name;
  const fs::path sample = places.sample.empty() ? fs::path() : places.sample / name;
  if (!own.empty()) facts.own = StateOfPlace(own, &ignored);
  facts.sample_readable =
      !sample.empty() && StateOfPlace(sample, &ignored) == PlaceState::kReadable;
  facts.own_is_sample =
      facts.own == PlaceState::kReadable && facts.sample_readable && SameBytes(own, sample);
  facts.machine = StateOfPlace(places.machine / name, &facts.machine_problem);
  chosen.choice = ChooseFile(facts);
  switch (chosen.choice.source) {
    case FileSource::kOwn:
    case FileSource::kSample:
      chosen.path = own;
      break;
    case FileSource::kMachine:
      chosen.path = places.machine / name;
      break;
    case FileSource::kMachineUnreadable:
    case FileSource::kNone:
      break;
  }
  chosen.read_now = chosen.choice.make_own_from_sample ? sample : chosen.path;
  return chosen;
}
