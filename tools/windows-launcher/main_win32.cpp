// korvalin-launch.exe: what the Start-menu and sign-in entries start.
// Korvalin reads "Korvalin.txt" and "browsers.txt" from its current folder
// and nothing else, so this program picks each of the two by the rule of
// file_choice.h (the person's own in %APPDATA%\Korvalin, else the
// machine's in %ProgramData%\Korvalin, else a copy of the sample installed
// beside it, made in the person's folder), gives Korvalin a folder where
// both names are the chosen files, and starts korvalin.exe, found beside
// it, there. A person started from the Start menu has no console: what
// they must know comes in a message box.
#include <windows.h>
// The known folders need the types of <windows.h> first.
#include <shlobj.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "file_choice_text.h"
#include "file_places.h"
#include "launch_notices.h"
#include "launch_options.h"

namespace fs = std::filesystem;

namespace {

constexpr wchar_t kProgram[] = L"korvalin.exe";
constexpr wchar_t kStatusWindowClass[] = L"KorvalinForm";
const ToolNames kTools = {"\"Korvalin check\" in the Start menu", "korvalin-region.exe"};

enum ExitCode { kStarted = 0, kStopped = 1, kBadUsage = 2 };

std::wstring Wide(const std::string& utf8) {
  if (utf8.empty()) return std::wstring();
  const int length =
      MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), length);
  return wide;
}

std::string SystemMessage(DWORD code) {
  wchar_t* text = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string message =
      length > 0 ? PathText(fs::path(std::wstring(text, length))) : "error " + std::to_string(code);
  LocalFree(text);
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r')) message.pop_back();
  return message;
}

// Started from a console or with its output redirected, a windowed program
// may still have somewhere to write: the handle it was given, else its
// parent's console. False when there is neither.
bool Print(DWORD which, const std::string& utf8) {
  HANDLE out = GetStdHandle(which);
  if (out == nullptr || out == INVALID_HANDLE_VALUE) {
    if (!AttachConsole(ATTACH_PARENT_PROCESS)) return false;
    out = CreateFileW(L"CONOUT$", GENERIC_WRITE, FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                      nullptr);
    if (out == INVALID_HANDLE_VALUE) return false;
  }
  DWORD mode = 0, written = 0;
  if (GetConsoleMode(out, &mode)) {
    const std::wstring wide = Wide(utf8);
    return WriteConsoleW(out, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
  }
  return WriteFile(out, utf8.data(), static_cast<DWORD>(utf8.size()), &written, nullptr);
}

// What ends a start: in a box, and where there is a console, there too.
int Stop(const std::string& why) {
  const Notice notice = StopNotice(why);
  Print(STD_ERROR_HANDLE, "korvalin-launch: " + why + "\n");
  MessageBoxW(nullptr, Wide(notice.body).c_str(), L"Korvalin", MB_OK | MB_ICONSTOP);
  return kStopped;
}

std::string ErrorText(const std::string& what) {
  return what + ": " + SystemMessage(GetLastError());
}

// %LOCALAPPDATA%\Korvalin\start: where Korvalin runs when its two files
// lie in two folders. It is the person's own (the profile's rights are
// theirs) and does not roam: a copy made at every start has no business
// on another machine.
fs::path MixedFolder() {
  PWSTR local = nullptr;
  fs::path folder;
  if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &local)))
    folder = fs::path(local) / L"Korvalin" / L"start";
  CoTaskMemFree(local);
  return folder;
}

// The folder Korvalin runs in. Where both chosen files lie in one folder,
// that one, so Korvalin reads them where they lie. Otherwise a folder of
// the person's own with a copy of each, made anew at every start: Windows
// gives a person no symbolic links without a privilege most do not have,
// and a hard link only within one volume; Korvalin reads its files once,
// at start, so a copy taken then reads as the file itself, and the next
// start takes the administrator's next change.
bool PrepareFolder(const ChosenFile& range, const ChosenFile& list, fs::path* folder,
                   std::string* error) {
  std::error_code same_error;
  if (fs::equivalent(range.path.parent_path(), list.path.parent_path(), same_error)) {
    *folder = range.path.parent_path();
    return true;
  }
  *folder = MixedFolder();
  std::error_code made;
  if (!folder->empty()) fs::create_directories(*folder, made);
  if (folder->empty() || made) {
    *error = "cannot make the folder " + PathText(*folder) + ": " + made.message();
    return false;
  }
  for (const ChosenFile* file : {&range, &list}) {
    const fs::path copy = *folder / file->name;
    const fs::path fresh = *folder / (file->name + ".new");
    if (!CopyFileW(file->path.c_str(), fresh.c_str(), FALSE) ||
        !MoveFileExW(fresh.c_str(), copy.c_str(), MOVEFILE_REPLACE_EXISTING)) {
      *error = ErrorText("cannot copy " + PathText(file->path) + " to " + PathText(copy));
      DeleteFileW(fresh.c_str());
      return false;
    }
  }
  return true;
}

// The claim of one Korvalin window per person and desktop: a named object
// of this session, named for the desktop, that lives as long as a handle
// to it does. The launcher hands one to the Korvalin it starts, so the
// claim ends when Korvalin ends, however it ends, whatever became of the
// launcher.
std::wstring ClaimName() {
  wchar_t desktop[256] = L"Default";
  GetUserObjectInformationW(GetThreadDesktop(GetCurrentThreadId()), UOI_NAME, desktop,
                            sizeof desktop, nullptr);
  return std::wstring(L"Local\\Korvalin.window.") + desktop;
}

// Brings a Korvalin status window of this desktop to the front.
bool BringStatusWindowToFront() {
  HWND window = FindWindowW(kStatusWindowClass, nullptr);
  if (window == nullptr) return false;
  ShowWindow(window, SW_SHOWNOACTIVATE);
  return SetForegroundWindow(window) != FALSE;
}

// A box that closes by itself when `korvalin` ends: it speaks of a window
// that is gone by then. Waits until the person or Korvalin closes it.
void ShowNoticeWhileRunning(const Notice& notice, HANDLE korvalin) {
  struct Watch {
    HANDLE korvalin;
    DWORD thread;
  };
  // Kept to the end of the process, which the watching thread may outlive
  // this function into.
  auto* watch = new Watch{korvalin, GetCurrentThreadId()};
  HANDLE watcher = CreateThread(
      nullptr, 0,
      [](void* data) -> DWORD {
        auto* watch = static_cast<Watch*>(data);
        if (WaitForSingleObject(watch->korvalin, INFINITE) != WAIT_OBJECT_0) return 0;
        EnumThreadWindows(
            watch->thread,
            [](HWND window, LPARAM) -> BOOL {
              PostMessageW(window, WM_CLOSE, 0, 0);
              return TRUE;
            },
            0);
        return 0;
      },
      watch, 0, nullptr);
  MessageBoxW(nullptr, Wide(notice.body).c_str(), Wide(notice.summary).c_str(),
              MB_OK | MB_ICONINFORMATION | MB_SETFOREGROUND);
  if (watcher != nullptr) CloseHandle(watcher);
}

int Where(const FilePlaces& places) {
  const ChosenFile range = ChooseFileIn(places, "Korvalin.txt");
  const ChosenFile list = ChooseFileIn(places, "browsers.txt");
  const std::string text = ChoiceText(places, range) + ChoiceText(places, list);
  if (!Print(STD_OUTPUT_HANDLE, text))
    MessageBoxW(nullptr, Wide(text).c_str(), L"Korvalin", MB_OK | MB_ICONINFORMATION);
  return range.choice.Stops() || list.choice.Stops() ? kStopped : kStarted;
}

int Start(const FilePlaces& places) {
  const ChosenFile range = ChooseFileIn(places, "Korvalin.txt");
  const ChosenFile list = ChooseFileIn(places, "browsers.txt");
  for (const ChosenFile* file : {&range, &list})
    if (file->choice.Stops()) return Stop(StopText(places, *file));

  HANDLE claim = CreateMutexW(nullptr, FALSE, ClaimName().c_str());
  if (claim == nullptr) return Stop(ErrorText("cannot tell whether Korvalin runs"));
  if (GetLastError() == ERROR_ALREADY_EXISTS) {
    CloseHandle(claim);
    const Notice notice = SecondStartNotice(BringStatusWindowToFront());
    Print(STD_ERROR_HANDLE, "korvalin-launch: " + notice.body + "\n");
    MessageBoxW(nullptr, Wide(notice.body).c_str(), Wide(notice.summary).c_str(),
                MB_OK | MB_ICONINFORMATION);
    return kStarted;
  }

  bool made[2] = {false, false};
  const ChosenFile* files[2] = {&range, &list};
  for (int i = 0; i < 2; ++i) {
    if (!files[i]->choice.make_own_from_sample) continue;
    if (!CreateDirectoryW(places.own.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
      return Stop(ErrorText("cannot make the folder " + PathText(places.own)));
    // Fails where a file is there by now: the person's is never replaced.
    made[i] = CopyFileW(files[i]->read_now.c_str(), files[i]->path.c_str(), TRUE);
    if (!made[i] && GetLastError() != ERROR_FILE_EXISTS)
      return Stop(ErrorText("cannot write " + PathText(files[i]->path)));
  }
  fs::path folder;
  std::string error;
  if (!PrepareFolder(range, list, &folder, &error)) return Stop(error);

  const fs::path program = ThisProgram().parent_path() / kProgram;
  std::wstring command_line = L"\"" + program.wstring() + L"\"";
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION started = {};
  if (!CreateProcessW(program.c_str(), command_line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                      folder.c_str(), &startup, &started))
    return Stop(ErrorText("cannot start " + PathText(program)));
  CloseHandle(started.hThread);
  HANDLE korvalins = nullptr;
  DuplicateHandle(GetCurrentProcess(), claim, started.hProcess, &korvalins, 0, FALSE,
                  DUPLICATE_SAME_ACCESS);
  CloseHandle(claim);

  if (made[0] || made[1]) {
    const Notice notice = FirstStartNotice(PathText(places.own), made[0], made[1], kTools);
    Print(STD_ERROR_HANDLE, "korvalin-launch: " + notice.body + "\n");
    ShowNoticeWhileRunning(notice, started.hProcess);
  }
  // The watching thread still waits on it; the process ends now.
  return kStarted;
}

}  // namespace

int main(int argc, char** argv) {
  const flags::CommandLine<LaunchOptions> line =
      ParseLaunchOptions(flags::Arguments(argc, argv), false);
  // Started from a shortcut it has no console: the help then comes in a box.
  // The words are those every tool prints (flag_answer.h).
  if (line.Refused()) {
    Print(STD_ERROR_HANDLE, "korvalin-launch: " + line.refusal + " (try korvalin-launch --help)\n");
    return kBadUsage;
  }
  switch (line.request) {
    case flags::Request::kHelp:
      if (!Print(STD_OUTPUT_HANDLE, LaunchUsage(false)))
        MessageBoxW(nullptr, Wide(LaunchUsage(false)).c_str(), L"Korvalin", MB_OK);
      return kStarted;
    case flags::Request::kVersion:
      Print(STD_OUTPUT_HANDLE, std::string("korvalin-launch ") + KORVALIN_VERSION + "\n");
      return kStarted;
    case flags::Request::kRun:
      break;
  }
  const LaunchOptions& options = line.options;
  const FilePlaces places = ThisSystemsPlaces();
  if (places.own.empty())
    return Stop(ErrorText("Korvalin cannot find the person's AppData folder"));
  if (options.mode == LaunchOptions::Mode::kWhere) return Where(places);
  return Start(places);
}
