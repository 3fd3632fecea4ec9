// korvalin-launch.exe: starts Korvalin in the user's own folder for its two
// files, %APPDATA%\Korvalin. Korvalin reads "Korvalin.txt" and
// "browsers.txt" from its current directory and nothing else, so the
// Start-menu and sign-in entries start this program instead: it makes the
// folder on first start, copies in the samples installed beside it for
// whichever of the two files is missing (a file that is there is the user's
// and is never touched), and starts korvalin.exe, found beside it, with the
// folder as its current directory.
#include <windows.h>
// The known folders need the types of <windows.h> first.
#include <shlobj.h>

#include <string>

namespace {

constexpr const wchar_t* kFolderName = L"Korvalin";
constexpr const wchar_t* kSamplesFolder = L"samples";
constexpr const wchar_t* kProgram = L"korvalin.exe";
constexpr const wchar_t* kFiles[] = {L"Korvalin.txt", L"browsers.txt"};

// The folder this program was started from, without a trailing "\".
std::wstring OwnFolder() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return std::wstring();
    if (length < path.size()) {
      path.resize(length);
      return path.substr(0, path.find_last_of(L'\\'));
    }
    path.resize(path.size() * 2);  // cut short: try again with more room
  }
}

// %APPDATA%\Korvalin, or empty when the system names no such place. The
// roaming profile follows the user from machine to machine, and with it
// their two files.
std::wstring UsersFolder() {
  PWSTR roaming = nullptr;
  if (FAILED(SHGetKnownFolderPath(FOLDERID_RoamingAppData, KF_FLAG_CREATE, nullptr, &roaming)))
    return std::wstring();
  std::wstring folder = std::wstring(roaming) + L"\\" + kFolderName;
  CoTaskMemFree(roaming);
  return folder;
}

std::wstring SystemMessage(DWORD code) {
  wchar_t* text = nullptr;
  DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::wstring message =
      length > 0 ? std::wstring(text, length) : L"error " + std::to_wstring(code);
  LocalFree(text);
  return message;
}

// Started from a shortcut there is no console to write to: a person reads
// what went wrong in a box.
int Fail(const std::wstring& what, DWORD code) {
  std::wstring text = what + L"\n\n" + SystemMessage(code);
  MessageBoxW(nullptr, text.c_str(), L"Korvalin", MB_OK | MB_ICONSTOP);
  return 1;
}

bool MakeFolder(const std::wstring& folder) {
  return CreateDirectoryW(folder.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS;
}

// A sample that is not there (a damaged install) is passed over: Korvalin
// itself then says which file it cannot find.
void CopyMissingSamples(const std::wstring& samples, const std::wstring& folder) {
  for (const wchar_t* name : kFiles) {
    std::wstring sample = samples + L"\\" + name;
    std::wstring target = folder + L"\\" + name;
    CopyFileW(sample.c_str(), target.c_str(), /*bFailIfExists=*/TRUE);
  }
}

bool StartKorvalin(const std::wstring& program, const std::wstring& folder) {
  std::wstring command_line = L"\"" + program + L"\"";
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION started = {};
  if (!CreateProcessW(program.c_str(), command_line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                      folder.c_str(), &startup, &started))
    return false;
  CloseHandle(started.hThread);
  CloseHandle(started.hProcess);
  return true;
}

}  // namespace

int main() {
  std::wstring own = OwnFolder();
  if (own.empty()) return Fail(L"Korvalin cannot find its own folder.", GetLastError());
  std::wstring folder = UsersFolder();
  if (folder.empty())
    return Fail(L"Korvalin cannot find the user's AppData folder.", GetLastError());
  if (!MakeFolder(folder))
    return Fail(L"Korvalin cannot make the folder " + folder + L".", GetLastError());
  CopyMissingSamples(own + L"\\" + kSamplesFolder, folder);
  std::wstring program = own + L"\\" + kProgram;
  if (!StartKorvalin(program, folder))
    return Fail(L"Korvalin cannot start " + program + L".", GetLastError());
  return 0;
}
