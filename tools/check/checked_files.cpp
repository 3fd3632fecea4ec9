#include "checked_files.h"

#include <system_error>

#include "Unit1_core.h"
#include "file_choice_text.h"

namespace fs = std::filesystem;

namespace {

bool Holds(const fs::path& folder, const char* name) {
  std::error_code error;
  return fs::symlink_status(folder / name, error).type() != fs::file_type::not_found;
}

bool IsOwnFolder(const fs::path& folder, const FilePlaces& places) {
  std::error_code error;
  return !places.own.empty() && fs::equivalent(folder, places.own, error);
}

CheckedFile InCurrentFolder(const fs::path& here, const char* name) {
  return {here,
          std::string(name) + ": " + PathText(here / name) +
              "\n  the current folder's, as korvalin started in this folder reads it "
              "(korvalin-launch --where says what Korvalin started from the menu reads)\n",
          {}};
}

CheckedFile Chosen(const FilePlaces& places, const char* name) {
  const ChosenFile chosen = ChooseFileIn(places, name);
  return {chosen.read_now.parent_path(), ChoiceText(places, chosen), StopText(places, chosen)};
}

}  // namespace

CheckedFiles FilesToCheck() {
  std::error_code error;
  const fs::path here = fs::current_path(error);
  const FilePlaces places = ThisSystemsPlaces();
  if (!error && (Holds(here, kRangeFileName) || Holds(here, kBrowserListFileName)) &&
      !IsOwnFolder(here, places))
    return {InCurrentFolder(here, kRangeFileName), InCurrentFolder(here, kBrowserListFileName)};
  return {Chosen(places, kRangeFileName), Chosen(places, kBrowserListFileName)};
}

bool InFolder(const fs::path& folder, const std::function<void()>& read) {
  std::error_code error;
  const fs::path back = fs::current_path(error);
  if (error) return false;
  fs::current_path(folder, error);
  if (error) return false;
  // Back again however `read` ends, an error of the window's own included.
  struct Back {
    const fs::path& folder;
    ~Back() {
      std::error_code ignored;
      fs::current_path(folder, ignored);
    }
  } going_back{back};
  read();
  return true;
}
