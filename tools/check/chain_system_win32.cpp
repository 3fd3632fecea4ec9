#include "chain_system_win32.h"

#include <windows.h>
// The snapshot and the known folders need the types of <windows.h> first.
#include <knownfolders.h>
#include <sddl.h>
#include <shellapi.h>
#include <shlobj.h>
#include <tlhelp32.h>
#include <winternl.h>

#include "platform/ascii.h"
#include "win32_text.h"

namespace {

using browsers::Family;

struct Handle {
  HANDLE handle = nullptr;
  ~Handle() {
    if (handle != nullptr && handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
  }
};

// The user of a process's token, as a string SID; empty when it cannot be
// read.
std::string TokenUser(HANDLE process) {
  Handle token;
  if (!OpenProcessToken(process, TOKEN_QUERY, &token.handle)) return "";
  DWORD size = 0;
  GetTokenInformation(token.handle, ::TokenUser, nullptr, 0, &size);
  std::string buffer(size, '\0');
  if (size == 0 || !GetTokenInformation(token.handle, ::TokenUser, buffer.data(), size, &size))
    return "";
  const auto* user = reinterpret_cast<const TOKEN_USER*>(buffer.data());
  wchar_t* text = nullptr;
  if (!ConvertSidToStringSidW(user->User.Sid, &text)) return "";
  std::string sid = Utf8(text);
  LocalFree(text);
  return sid;
}

using QueryProcess = LONG(WINAPI*)(HANDLE, ULONG, PVOID, ULONG, PULONG);

QueryProcess NtQuery() {
  static const auto query = reinterpret_cast<QueryProcess>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQueryInformationProcess")));
  return query;
}

// From the process's own parameters, read out of its memory: where the
// system has no call that gives the command line (before Windows 8.1, and
// Wine).
std::wstring CommandLineFromMemory(HANDLE process) {
  PROCESS_BASIC_INFORMATION basic = {};
  ULONG size = 0;
  if (NtQuery()(process, ProcessBasicInformation, &basic, sizeof basic, &size) != 0) return L"";
  PEB peb = {};
  RTL_USER_PROCESS_PARAMETERS parameters = {};
  SIZE_T got = 0;
  if (!ReadProcessMemory(process, basic.PebBaseAddress, &peb, sizeof peb, &got) ||
      !ReadProcessMemory(process, peb.ProcessParameters, &parameters, sizeof parameters, &got))
    return L"";
  const UNICODE_STRING& line = parameters.CommandLine;
  if (line.Length == 0 || line.Length > 1 << 16) return L"";
  std::wstring text(line.Length / sizeof(wchar_t), L'\0');
  if (!ReadProcessMemory(process, line.Buffer, text.data(), line.Length, &got)) return L"";
  return text;
}

// A process's command line, where this user may read it; empty otherwise.
std::wstring CommandLineOf(HANDLE process) {
  if (NtQuery() == nullptr) return L"";
  constexpr ULONG kProcessCommandLineInformation = 60;
  ULONG size = 0;
  NtQuery()(process, kProcessCommandLineInformation, nullptr, 0, &size);
  std::string buffer(size, '\0');
  if (size != 0 && size <= 1 << 20 &&
      NtQuery()(process, kProcessCommandLineInformation, buffer.data(), size, &size) == 0) {
    const auto* line = reinterpret_cast<const UNICODE_STRING*>(buffer.data());
    return std::wstring(line->Buffer, line->Length / sizeof(wchar_t));
  }
  return CommandLineFromMemory(process);
}

// The words of a command line after its program.
std::vector<std::string> Arguments(const std::wstring& line) {
  std::vector<std::string> args;
  if (line.empty()) return args;
  int count = 0;
  wchar_t** words = CommandLineToArgvW(line.c_str(), &count);
  if (words == nullptr) return args;
  for (int i = 1; i < count; ++i) args.push_back(Utf8(words[i]));
  LocalFree(words);
  return args;
}

bool Helper(const std::vector<std::string>& args) {
  // Chromium's renderers and the like, Firefox's content processes.
  for (const std::string& arg : args)
    if (ascii::StartsWith(arg, "--type=") || arg == "-contentproc") return true;
  return false;
}

const browsers::Browser* BrowserOf(const std::string& exe, Family family) {
  const std::string program = ascii::Lower(exe.substr(exe.find_last_of("\\/") + 1));
  const std::string lower = ascii::Lower(exe);
  for (const browsers::Browser& browser : browsers::kBrowsers) {
    if (browser.family != family) continue;
    if (browser.windows_install_folder &&
        lower.find(ascii::Lower(browser.windows_install_folder)) == std::string::npos)
      continue;
    for (const char* name : browsers::Present(browser.windows_programs))
      if (program == name) return &browser;
  }
  return nullptr;
}

struct Root {
  HKEY key;
  const char* name;
  REGSAM view;
  const char* view_name;
};

// The order the browsers read the views in: the user's keys first, then
// the machine's 32-bit view, then its 64-bit one. Sources: Mozilla's
// NativeManifests.sys.mjs and its "Native manifests" page ("the 32-bit
// registry view ... will be checked first"), Chromium's
// native_process_launcher_win.cc ("First check 32-bit registry and then
// try 64-bit", HKEY_CURRENT_USER first), and Microsoft Edge's developer
// guide on native messaging. HKEY_CURRENT_USER\Software has one view.
const Root kRoots[] = {
    {HKEY_CURRENT_USER, "HKEY_CURRENT_USER", KEY_WOW64_64KEY, ""},
    {HKEY_LOCAL_MACHINE, "HKEY_LOCAL_MACHINE", KEY_WOW64_32KEY, " (32-bit view)"},
    {HKEY_LOCAL_MACHINE, "HKEY_LOCAL_MACHINE", KEY_WOW64_64KEY, " (64-bit view)"},
};

// The default value of a key, the path to a manifest; nothing when the key
// or its value is not there.
std::optional<std::string> DefaultValue(HKEY root, REGSAM view, const std::wstring& key) {
  HKEY opened = nullptr;
  if (RegOpenKeyExW(root, key.c_str(), 0, KEY_QUERY_VALUE | view, &opened) != ERROR_SUCCESS)
    return std::nullopt;
  std::wstring value(1024, L'\0');
  DWORD type = 0, size = static_cast<DWORD>(value.size() * sizeof(wchar_t));
  LONG result = RegQueryValueExW(opened, nullptr, nullptr, &type,
                                 reinterpret_cast<BYTE*>(value.data()), &size);
  if (result == ERROR_MORE_DATA && size < (1 << 16)) {
    value.resize(size / sizeof(wchar_t) + 1);
    size = static_cast<DWORD>(value.size() * sizeof(wchar_t));
    result = RegQueryValueExW(opened, nullptr, nullptr, &type,
                              reinterpret_cast<BYTE*>(value.data()), &size);
  }
  RegCloseKey(opened);
  if (result != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) return std::nullopt;
  value.resize(size / sizeof(wchar_t));
  while (!value.empty() && value.back() == L'\0') value.pop_back();
  if (value.empty()) return std::nullopt;
  return Utf8(value);
}

bool Absolute(const std::string& path) {
  return (path.size() > 2 && path[1] == ':' && (path[2] == '\\' || path[2] == '/')) ||
         ascii::StartsWith(path, "\\\\");
}

class WindowsChainSystem : public ChainSystem {
 public:
  explicit WindowsChainSystem(const WindowsChainRoots& roots) : roots_(roots) {}

  std::vector<RunningBrowser> Running(Family family) override {
    struct Seen {
      DWORD pid, parent;
      RunningBrowser running;
    };
    std::vector<Seen> seen;
    Handle snapshot{CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0)};
    if (snapshot.handle == INVALID_HANDLE_VALUE) return {};
    const std::string self = TokenUser(GetCurrentProcess());
    PROCESSENTRY32W entry = {};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(snapshot.handle, &entry); more;
         more = Process32NextW(snapshot.handle, &entry)) {
      // Reading the command line out of memory needs more than the name does.
      Handle process{
          OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, entry.th32ProcessID)};
      if (process.handle == nullptr)
        process.handle = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, entry.th32ProcessID);
      if (process.handle == nullptr) continue;
      wchar_t image[MAX_PATH * 4];
      DWORD size = sizeof image / sizeof image[0];
      if (!QueryFullProcessImageNameW(process.handle, 0, image, &size)) continue;
      RunningBrowser running;
      running.exe = Utf8(std::wstring(image, size));
      running.browser = BrowserOf(running.exe, family);
      if (running.browser == nullptr || self.empty() || TokenUser(process.handle) != self) continue;
      running.args = Arguments(CommandLineOf(process.handle));
      if (Helper(running.args)) continue;
      seen.push_back({entry.th32ProcessID, entry.th32ParentProcessID, std::move(running)});
    }
    // A process that a process of the same browser started is one of its
    // helpers, whether or not its command line could be read.
    std::vector<RunningBrowser> found;
    for (const Seen& process : seen) {
      bool helper = false;
      for (const Seen& other : seen)
        helper |= other.pid == process.parent && other.running.browser == process.running.browser;
      if (!helper) found.push_back(process.running);
    }
    return found;
  }

  std::vector<ManifestPlace> ManifestPlaces(const RunningBrowser& running,
                                            const std::string&) override {
    std::vector<ManifestPlace> places;
    for (const Root& root : kRoots)
      for (const char* key : browsers::Present(running.browser->windows_host_keys)) {
        const std::string path = std::string(key) + "\\" + browsers::kHostName;
        ManifestPlace place;
        place.where = std::string(root.name) + "\\" + path + root.view_name;
        place.manifest = DefaultValue(root.key, root.view, Wide(path));
        // Firefox takes "/" for "\".
        if (place.manifest && running.browser->family == Family::kFirefox)
          for (char& c : *place.manifest)
            if (c == '/') c = '\\';
        places.push_back(std::move(place));
      }
    return places;
  }

  const Words& Wording() const override {
    static const Words kWords = {
        "no registry key names a host manifest where it looks",
        "run Korvalin's installer again, then quit the browser and start it again",
        "add it as the README's Browsers section says, then quit %s and start it again"};
    return kWords;
  }

  // A path relative to the manifest's folder is taken from there.
  std::string HostProgram(const std::string& manifest, const std::string& path) override {
    if (Absolute(path)) return path;
    return manifest.substr(0, manifest.find_last_of("\\/") + 1) + path;
  }

  bool IsProgram(const std::string& path) override {
    const DWORD attributes = GetFileAttributesW(Wide(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
  }

  std::string DefaultProfiles(const browsers::Browser& browser) override {
    return Join(browser.family == Family::kFirefox ? roots_.app_data : roots_.local_app_data,
                browser.windows_profiles);
  }

  // Firefox writes "Profiles/x" in profiles.ini: one separator throughout.
  std::string Join(const std::string& folder, const std::string& name) const override {
    std::string path = folder + "\\" + name;
    for (char& c : path)
      if (c == '/') c = '\\';
    return path;
  }

 private:
  const WindowsChainRoots roots_;
};

std::string KnownFolder(const KNOWNFOLDERID& id) {
  wchar_t* path = nullptr;
  std::string folder;
  if (SHGetKnownFolderPath(id, 0, nullptr, &path) == S_OK) folder = Utf8(path);
  CoTaskMemFree(path);
  return folder;
}

}  // namespace

WindowsChainRoots WindowsRootsOfThisUser() {
  return {KnownFolder(FOLDERID_RoamingAppData), KnownFolder(FOLDERID_LocalAppData)};
}

std::unique_ptr<ChainSystem> WindowsChain(const WindowsChainRoots& roots) {
  return std::make_unique<WindowsChainSystem>(roots);
}

std::unique_ptr<ChainSystem> SystemChain() { return WindowsChain(WindowsRootsOfThisUser()); }
