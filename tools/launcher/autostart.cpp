/*
 * Turns starting at login on and off by writing or removing a copy of the menu entry in the
 * autostart folder. Turning it on checks that the menu entry can be read and that the launcher's
 * path needs no quoting, writes the copy to a temporary name, then renames it over the entry, so
 * the entry is never seen half written.
 */
#include "autostart.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "platform/ascii.h"

namespace fs = std::filesystem;

namespace {

// The characters an Exec line takes unquoted.
bool PlainPath(const std::string& path) {
  for (char c : path) {
    const bool plain =
        ascii::IsLetter(c) || ascii::IsDigit(c) || std::strchr("/._+-", c) != nullptr;
    if (!plain) return false;
  }
  // An empty path is refused too, since it would give an empty Exec line.
  return !path.empty();
}

}  // namespace

bool TurnAutostartOn(const std::string& menu_entry, const std::string& launcher,
                     const std::string& autostart_entry, std::string* error) {
  std::ifstream source(menu_entry);
  if (!source) {
    *error = "no menu entry at " + menu_entry;
    return false;
  }
  if (!PlainPath(launcher)) {
    *error = "cannot name " + launcher + " in an autostart entry: move it to a plain path";
    return false;
  }
  std::ostringstream entry;
  // Every line that starts with "Exec=" is replaced by the launcher; all other lines are copied as
  // they are.
  for (std::string line; std::getline(source, line);)
    entry << (line.rfind("Exec=", 0) == 0 ? "Exec=" + launcher : line) << "\n";
  std::error_code made;
  // A failure here is not reported on its own; the write below then fails and reports it.
  fs::create_directories(fs::path(autostart_entry).parent_path(), made);
  // The process id in the temporary name keeps two launchers from writing the same file at once.
  const std::string fresh = autostart_entry + ".new." + std::to_string(getpid());
  {
    std::ofstream out(fresh, std::ios::trunc);
    out << entry.str();
    if (!out.flush()) {
      *error = "cannot write " + autostart_entry;
      std::remove(fresh.c_str());
      return false;
    }
  }
  if (std::rename(fresh.c_str(), autostart_entry.c_str()) != 0) {
    *error = "cannot write " + autostart_entry + ": " + std::strerror(errno);
    std::remove(fresh.c_str());
    return false;
  }
  return true;
}

bool TurnAutostartOff(const std::string& autostart_entry, std::string* error) {
  // A missing entry counts as already off.
  if (std::remove(autostart_entry.c_str()) == 0 || errno == ENOENT) return true;
  *error = "cannot remove " + autostart_entry + ": " + std::strerror(errno);
  return false;
}
