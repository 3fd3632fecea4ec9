// The places on Windows: the roaming application data, which follows the
// person from machine to machine, the machine's program data, which the
// per-machine install fills, and the samples beside the program.
#include <windows.h>
// The known folders need the types of <windows.h> first.
#include <shlobj.h>

#include "file_places.h"

namespace fs = std::filesystem;

namespace {

constexpr wchar_t kFolderName[] = L"Korvalin";

fs::path KnownFolder(REFKNOWNFOLDERID id) {
  PWSTR found = nullptr;
  fs::path folder;
  if (SUCCEEDED(SHGetKnownFolderPath(id, 0, nullptr, &found)))
    folder = fs::path(found) / kFolderName;
  CoTaskMemFree(found);
  return folder;
}

}  // namespace

fs::path ThisProgram() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return {};
    if (length < path.size()) {
      path.resize(length);
      return path;
    }
    path.resize(path.size() * 2);  // cut short: try again with more room
  }
}

FilePlaces ThisSystemsPlaces() {
  const fs::path program = ThisProgram();
  const fs::path samples = program.empty() ? fs::path() : program.parent_path() / L"samples";
  return {KnownFolder(FOLDERID_RoamingAppData), KnownFolder(FOLDERID_ProgramData), samples,
          "the Start menu's Korvalin entry"};
}
