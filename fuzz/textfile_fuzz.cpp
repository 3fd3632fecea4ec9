// The text-file line reader on arbitrary bytes, checked against a plain
// model of the line rules.
//
// Input: two bytes, then the file's bytes. When the first is 0xFF, 65280
// plus the second filler bytes are put in front, so that what follows lands
// just before the reader's 64 KiB buffer boundary and line ends and CR
// bytes fall across it.
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.h"
#include "platform/textfile.h"

namespace {

constexpr char kCtrlZ = 26;

// The rules the simple way: split at LF, drop every CR, stop before a
// Ctrl-Z that starts a line; a line end at the very end makes no more line.
std::vector<std::string> ModelLines(std::string_view bytes) {
  std::vector<std::string> lines;
  std::size_t pos = 0;
  while (pos < bytes.size() && bytes[pos] != kCtrlZ) {
    std::size_t end = bytes.find('\n', pos);
    std::string line(bytes.substr(pos, end == std::string_view::npos ? end : end - pos));
    line.erase(std::remove(line.begin(), line.end(), '\r'), line.end());
    lines.push_back(std::move(line));
    if (end == std::string_view::npos) break;
    pos = end + 1;
  }
  return lines;
}

// One in-memory file for the whole run, reopened by its /proc name.
int file = -1;
std::string file_name;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  file = memfd_create("korvalin-fuzz-textfile", MFD_CLOEXEC);
  FUZZ_REQUIRE(file >= 0);
  file_name = "/proc/self/fd/" + std::to_string(file);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  std::size_t filler = data[0] == 0xFF ? 0xFF00 + data[1] : 0;
  std::string bytes(filler, 'f');
  bytes.append(reinterpret_cast<const char*>(data + 2), size - 2);

  FUZZ_REQUIRE(ftruncate(file, 0) == 0);
  FUZZ_REQUIRE(pwrite(file, bytes.data(), bytes.size(), 0) == static_cast<ssize_t>(bytes.size()));

  TextFile reader(file_name);
  reader.Reset();
  std::vector<std::string> lines;
  while (!reader.Eof()) lines.push_back(reader.ReadLn());
  reader.Close();
  FUZZ_REQUIRE(lines == ModelLines(bytes));
  return 0;
}
