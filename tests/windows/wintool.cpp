// Reads another program's windows and resources through user32, as a person
// or an accessibility tool sees them, for the end-to-end tests under Wine.
//
//   wintool window TITLE [WAIT_MS]   the visible top-level window TITLE, as key=value lines:
//                                    styles, window= its outer rectangle and client= its
//                                    client area (left,top,width,height on the screen), owner
//                                    (for a dialog box also its text, buttons and icon)
//   wintool count TITLE              how many visible top-level windows have that title
//   wintool press TITLE              presses OK in the dialog box TITLE
//   wintool resources FILE.exe       the icon MAINICON and the version record of FILE
//   wintool hold FILE                holds FILE open for writing until killed
//   wintool wait [ARGS...]           does nothing until killed, whatever its arguments: a
//                                    stand-in for a program that a test finds by its name and
//                                    command line
//   wintool ask SERVICE TOPIC ITEM   one DDE request in CF_TEXT, as a client of the system's
//                                    DDEML: the reply's bytes in hexadecimal
//   wintool shortcut FILE.lnk        where the shortcut FILE leads, as the shell reads it
//   wintool open FILE.lnk            starts what the shortcut FILE names, as the shell does
//                                    (its target and arguments in its working directory),
//                                    with this program's input and output; waits for it and
//                                    ends with its exit code
//   wintool console DIR COMMAND      runs COMMAND in DIR in a console of its own, as a
//                                    person's cmd.exe window is, and writes what that
//                                    console shows: "exit=" its exit code, then for each row
//                                    "text=" its characters (UTF-8, blanks at the end left
//                                    out) and "fore=" each character's foreground colour (one
//                                    hexadecimal digit, the console's attribute bits 0-3)
//
// Exit code 0 on success, 1 when the window, file, conversation or reply is
// not there, 2 for a wrong command line.
#include <windows.h>
// DDEML and the shell's interfaces need the types of <windows.h> first.
#include <ddeml.h>
#include <objbase.h>
#include <shlobj.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The message text and icon of a message box: the ids that user32 gives them.
constexpr int kMessageBoxTextId = 0xFFFF;

std::string Utf8(const std::wstring& text) {
  if (text.empty()) return std::string();
  int length = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr,
                                   0, nullptr, nullptr);
  std::string out(static_cast<size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), length,
                      nullptr, nullptr);
  return out;
}

std::wstring Wide(const char* utf8) {
  int length = MultiByteToWideChar(CP_UTF8, 0, utf8, -1, nullptr, 0);
  std::wstring out(static_cast<size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8, -1, out.data(), length);
  out.resize(out.size() - 1);
  return out;
}

// A top-level window's title, read without asking its (maybe busy) thread.
std::wstring TitleOf(HWND window) {
  wchar_t text[1024] = {};
  GetWindowTextW(window, text, 1024);
  return text;
}

// A control's text: only WM_GETTEXT reads it across the process boundary.
std::wstring ControlTextOf(HWND control) {
  wchar_t text[1024] = {};
  SendMessageTimeoutW(control, WM_GETTEXT, 1024, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG,
                      2000, nullptr);
  return text;
}

std::wstring ClassOf(HWND window) {
  wchar_t name[256] = {};
  GetClassNameW(window, name, 256);
  return name;
}

struct Search {
  std::wstring title;
  std::vector<HWND> found;
};

BOOL CALLBACK CollectTitled(HWND window, LPARAM param) {
  auto* search = reinterpret_cast<Search*>(param);
  if (IsWindowVisible(window) && TitleOf(window) == search->title) search->found.push_back(window);
  return TRUE;
}

std::vector<HWND> VisibleWindowsTitled(const std::wstring& title) {
  Search search{title, {}};
  EnumWindows(CollectTitled, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

HWND WaitForWindow(const std::wstring& title, DWORD wait_ms) {
  DWORD start = GetTickCount();
  for (;;) {
    std::vector<HWND> found = VisibleWindowsTitled(title);
    if (!found.empty()) return found.front();
    if (GetTickCount() - start >= wait_ms) return nullptr;
    Sleep(50);
  }
}

struct ChildCount {
  int buttons = 0;
  HWND icon = nullptr;
};

BOOL CALLBACK CountChild(HWND child, LPARAM param) {
  auto* count = reinterpret_cast<ChildCount*>(param);
  std::wstring name = ClassOf(child);
  if (lstrcmpiW(name.c_str(), L"Button") == 0 && IsWindowVisible(child)) ++count->buttons;
  if (lstrcmpiW(name.c_str(), L"Static") == 0 &&
      (GetWindowLongW(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON)
    count->icon = child;
  return TRUE;
}

void Print(const char* key, const std::string& value) {
  std::printf("%s=%s\n", key, value.c_str());
}
void Print(const char* key, long value) { std::printf("%s=%ld\n", key, value); }

int ShowWindowFacts(const char* title, DWORD wait_ms) {
  HWND window = WaitForWindow(Wide(title), wait_ms);
  if (window == nullptr) return 1;
  LONG style = GetWindowLongW(window, GWL_STYLE);
  LONG ex_style = GetWindowLongW(window, GWL_EXSTYLE);
  DWORD pid = 0;
  GetWindowThreadProcessId(window, &pid);
  Print("class", Utf8(ClassOf(window)));
  Print("pid", static_cast<long>(pid));
  Print("enabled", IsWindowEnabled(window) ? 1 : 0);
  const struct {
    const char* name;
    LONG bits;
    LONG mask;
  } styles[] = {
      {"caption", style, WS_CAPTION},           {"sysmenu", style, WS_SYSMENU},
      {"minimizebox", style, WS_MINIMIZEBOX},   {"maximizebox", style, WS_MAXIMIZEBOX},
      {"thickframe", style, WS_THICKFRAME},     {"topmost", ex_style, WS_EX_TOPMOST},
      {"appwindow", ex_style, WS_EX_APPWINDOW}, {"toolwindow", ex_style, WS_EX_TOOLWINDOW},
  };
  for (const auto& s : styles) Print(s.name, (s.bits & s.mask) == s.mask ? 1 : 0);
  RECT outer;
  GetWindowRect(window, &outer);
  std::printf("window=%ld,%ld,%ld,%ld\n", outer.left, outer.top, outer.right - outer.left,
              outer.bottom - outer.top);
  RECT client;
  GetClientRect(window, &client);
  POINT origin = {0, 0};
  ClientToScreen(window, &origin);
  std::printf("client=%ld,%ld,%ld,%ld\n", origin.x, origin.y, client.right, client.bottom);
  HWND owner = GetWindow(window, GW_OWNER);
  Print("owner_class", owner ? Utf8(ClassOf(owner)) : "");
  Print("owner_title", owner ? Utf8(TitleOf(owner)) : "");
  Print("owner_visible", owner && IsWindowVisible(owner) ? 1 : 0);
  Print("owner_enabled", owner && IsWindowEnabled(owner) ? 1 : 0);
  if (HWND text = GetDlgItem(window, kMessageBoxTextId)) Print("text", Utf8(ControlTextOf(text)));
  ChildCount children;
  EnumChildWindows(window, CountChild, reinterpret_cast<LPARAM>(&children));
  Print("buttons", children.buttons);
  if (children.icon != nullptr) {
    // Icon handles are the process's own under Wine, so the test looks at
    // the icon's pixels on the screen instead.
    RECT icon;
    GetWindowRect(children.icon, &icon);
    std::printf("icon_rect=%ld,%ld,%ld,%ld\n", icon.left, icon.top, icon.right, icon.bottom);
  }
  return 0;
}

int PressOk(const char* title) {
  HWND box = WaitForWindow(Wide(title), 5000);
  if (box == nullptr) return 1;
  HWND ok = GetDlgItem(box, IDOK);
  if (ok == nullptr) return 1;
  PostMessageW(ok, BM_CLICK, 0, 0);
  return 0;
}

#pragma pack(push, 2)
struct IconGroupHeader {
  WORD reserved, type, count;
};
struct IconGroupEntry {
  BYTE width, height, colours, reserved;
  WORD planes, bit_count;
  DWORD bytes;
  WORD id;
};
#pragma pack(pop)

std::string VersionText(const void* data, const char* block, const char* name) {
  std::string path = std::string("\\StringFileInfo\\") + block + "\\" + name;
  char* value = nullptr;
  UINT length = 0;
  if (!VerQueryValueA(data, path.c_str(), reinterpret_cast<void**>(&value), &length)) return "-";
  return length > 0 ? std::string(value) : std::string();
}

int ShowResources(const char* file) {
  HMODULE module = LoadLibraryExA(file, nullptr, LOAD_LIBRARY_AS_DATAFILE);
  if (module == nullptr) return 1;
  if (HRSRC group = FindResourceA(module, "MAINICON", MAKEINTRESOURCEA(14))) {  // RT_GROUP_ICON
    const auto* header =
        static_cast<const IconGroupHeader*>(LockResource(LoadResource(module, group)));
    const auto* entry = reinterpret_cast<const IconGroupEntry*>(header + 1);
    Print("icon_images", header->count);
    for (int i = 0; i < header->count; ++i)
      std::printf("icon=%dx%d,%d colours,%d bits\n", entry[i].width, entry[i].height,
                  entry[i].colours, entry[i].bit_count);
  }
  FreeLibrary(module);

  DWORD ignored = 0;
  DWORD size = GetFileVersionInfoSizeA(file, &ignored);
  if (size == 0) return 0;
  std::vector<char> data(size);
  if (!GetFileVersionInfoA(file, 0, size, data.data())) return 1;
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  if (VerQueryValueA(data.data(), "\\", reinterpret_cast<void**>(&fixed), &length)) {
    std::printf("fixed_file_version=%d.%d.%d.%d\n", HIWORD(fixed->dwFileVersionMS),
                LOWORD(fixed->dwFileVersionMS), HIWORD(fixed->dwFileVersionLS),
                LOWORD(fixed->dwFileVersionLS));
    std::printf("fixed_product_version=%d.%d.%d.%d\n", HIWORD(fixed->dwProductVersionMS),
                LOWORD(fixed->dwProductVersionMS), HIWORD(fixed->dwProductVersionLS),
                LOWORD(fixed->dwProductVersionLS));
  }
  WORD* translation = nullptr;
  if (VerQueryValueA(data.data(), "\\VarFileInfo\\Translation",
                     reinterpret_cast<void**>(&translation), &length) &&
      length >= 4) {
    std::printf("translation=%04x,%u\n", translation[0], translation[1]);
    char block[9];
    std::snprintf(block, sizeof block, "%04x%04x", translation[0], translation[1]);
    for (const char* name :
         {"CompanyName", "FileDescription", "FileVersion", "InternalName", "LegalCopyright",
          "LegalTrademarks", "OriginalFilename", "ProductName", "ProductVersion", "Comments"})
      Print(name, VersionText(data.data(), block, name));
  }
  return 0;
}

int HoldOpen(const char* file) {
  // Writing, and letting others do anything: only a reader that refuses to
  // share with a writer is kept out.
  HANDLE handle = CreateFileA(file, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return 1;
  std::printf("holding\n");
  std::fflush(stdout);
  Sleep(INFINITE);
  return 0;
}

HDDEDATA CALLBACK IgnoreTransactions(UINT, UINT, HCONV, HSZ, HSZ, HDDEDATA, ULONG_PTR, ULONG_PTR) {
  return nullptr;
}

// The bytes of the reply as DDEML hands them over, so the test sees every
// byte, the code page's own included, exactly.
int Ask(const char* service, const char* topic, const char* item) {
  DWORD instance = 0;
  if (DdeInitializeA(&instance, IgnoreTransactions, APPCMD_CLIENTONLY, 0) != DMLERR_NO_ERROR)
    return 1;
  HSZ service_name = DdeCreateStringHandleA(instance, service, CP_WINANSI);
  HSZ topic_name = DdeCreateStringHandleA(instance, topic, CP_WINANSI);
  HSZ item_name = DdeCreateStringHandleA(instance, item, CP_WINANSI);
  int code = 1;
  HCONV conv = DdeConnect(instance, service_name, topic_name, nullptr);
  Print("connected", conv != nullptr ? 1 : 0);
  if (conv != nullptr) {
    HDDEDATA data =
        DdeClientTransaction(nullptr, 0, conv, item_name, CF_TEXT, XTYP_REQUEST, 5000, nullptr);
    if (data != nullptr) {
      DWORD size = 0;
      const BYTE* bytes = DdeAccessData(data, &size);
      std::string hex;
      for (DWORD i = 0; bytes != nullptr && i < size; ++i) {
        char pair[3];
        std::snprintf(pair, sizeof pair, "%02x", bytes[i]);
        hex += pair;
      }
      Print("reply_hex", hex);
      DdeUnaccessData(data);
      DdeFreeDataHandle(data);
      code = 0;
    }
    DdeDisconnect(conv);
  }
  DdeUninitialize(instance);
  return code;
}

struct Shortcut {
  std::wstring target, arguments, working_directory, icon;
  int icon_index = 0;
};

// The shortcut FILE as the shell reads it; false when it cannot be read.
bool ReadShortcut(const char* file, Shortcut& shortcut) {
  if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return false;
  bool read = false;
  IShellLinkW* link = nullptr;
  IPersistFile* persisted = nullptr;
  if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                 reinterpret_cast<void**>(&link))) &&
      SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&persisted))) &&
      SUCCEEDED(persisted->Load(Wide(file).c_str(), STGM_READ))) {
    wchar_t text[MAX_PATH * 2] = {};
    link->GetPath(text, MAX_PATH * 2, nullptr, SLGP_RAWPATH);
    shortcut.target = text;
    text[0] = L'\0';
    link->GetArguments(text, MAX_PATH * 2);
    shortcut.arguments = text;
    text[0] = L'\0';
    link->GetWorkingDirectory(text, MAX_PATH * 2);
    shortcut.working_directory = text;
    text[0] = L'\0';
    link->GetIconLocation(text, MAX_PATH * 2, &shortcut.icon_index);
    shortcut.icon = text;
    read = true;
  }
  if (persisted != nullptr) persisted->Release();
  if (link != nullptr) link->Release();
  CoUninitialize();
  return read;
}

int ShowShortcut(const char* file) {
  Shortcut shortcut;
  if (!ReadShortcut(file, shortcut)) return 1;
  Print("target", Utf8(shortcut.target));
  Print("arguments", Utf8(shortcut.arguments));
  Print("working_directory", Utf8(shortcut.working_directory));
  Print("icon", Utf8(shortcut.icon) + "," + std::to_string(shortcut.icon_index));
  return 0;
}

int OpenShortcut(const char* file) {
  Shortcut shortcut;
  if (!ReadShortcut(file, shortcut)) return 1;
  std::wstring command_line = L"\"" + shortcut.target + L"\" " + shortcut.arguments;
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION started = {};
  if (!CreateProcessW(
          shortcut.target.c_str(), command_line.data(), nullptr, nullptr, TRUE, 0, nullptr,
          shortcut.working_directory.empty() ? nullptr : shortcut.working_directory.c_str(),
          &startup, &started))
    return 1;
  WaitForSingleObject(started.hProcess, INFINITE);
  DWORD code = 1;
  GetExitCodeProcess(started.hProcess, &code);
  CloseHandle(started.hThread);
  CloseHandle(started.hProcess);
  return static_cast<int>(code);
}

// What `console`, the new console's output, shows in its first `rows` rows.
std::string ScreenOf(HANDLE console, SHORT width, SHORT rows) {
  std::vector<CHAR_INFO> cells(static_cast<std::size_t>(width) * rows);
  SMALL_RECT area = {0, 0, static_cast<SHORT>(width - 1), static_cast<SHORT>(rows - 1)};
  if (!ReadConsoleOutputW(console, cells.data(), {width, rows}, {0, 0}, &area)) return "";
  std::string screen;
  for (SHORT row = 0; row < rows; ++row) {
    const CHAR_INFO* line = cells.data() + static_cast<std::size_t>(row) * width;
    int length = width;
    while (length > 0 && line[length - 1].Char.UnicodeChar == L' ') --length;
    std::wstring text;
    std::string fore;
    for (int i = 0; i < length; ++i) {
      text += line[i].Char.UnicodeChar;
      fore += "0123456789ABCDEF"[line[i].Attributes & 0xF];
    }
    screen += "text=" + Utf8(text) + "\nfore=" + fore + "\n";
  }
  return screen;
}

int RunInConsole(const char* dir, const char* command) {
  // The pipe the test reads: the new console takes the standard handles.
  const HANDLE report = GetStdHandle(STD_OUTPUT_HANDLE);
  FreeConsole();
  if (!AllocConsole()) return 1;
  SECURITY_ATTRIBUTES inherited = {sizeof inherited, nullptr, TRUE};
  const HANDLE output =
      CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  &inherited, OPEN_EXISTING, 0, nullptr);
  const HANDLE input =
      CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  &inherited, OPEN_EXISTING, 0, nullptr);
  if (output == INVALID_HANDLE_VALUE || input == INVALID_HANDLE_VALUE) return 1;
  // Wide enough that no line of the tools wraps; a person's window scrolls.
  constexpr SHORT kWidth = 200, kRows = 100;
  SetConsoleScreenBufferSize(output, {kWidth, kRows});
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = input;
  startup.hStdOutput = output;
  startup.hStdError = output;
  PROCESS_INFORMATION started = {};
  std::wstring command_line = Wide(command);
  const std::wstring folder = Wide(dir);
  if (!CreateProcessW(nullptr, command_line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                      folder.c_str(), &startup, &started))
    return 1;
  WaitForSingleObject(started.hProcess, 60000);
  DWORD code = 1;
  GetExitCodeProcess(started.hProcess, &code);
  CloseHandle(started.hThread);
  CloseHandle(started.hProcess);
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!GetConsoleScreenBufferInfo(output, &info)) return 1;
  const std::string text =
      "exit=" + std::to_string(code) + "\n" +
      ScreenOf(output, info.dwSize.X, static_cast<SHORT>(info.dwCursorPosition.Y + 1));
  DWORD written = 0;
  WriteFile(report, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 3 && std::strcmp(argv[1], "window") == 0)
    return ShowWindowFacts(argv[2], argc >= 4 ? std::strtoul(argv[3], nullptr, 10) : 5000);
  if (argc == 3 && std::strcmp(argv[1], "count") == 0) {
    std::printf("%zu\n", VisibleWindowsTitled(Wide(argv[2])).size());
    return 0;
  }
  if (argc == 3 && std::strcmp(argv[1], "press") == 0) return PressOk(argv[2]);
  if (argc == 3 && std::strcmp(argv[1], "resources") == 0) return ShowResources(argv[2]);
  if (argc == 3 && std::strcmp(argv[1], "hold") == 0) return HoldOpen(argv[2]);
  if (argc >= 2 && std::strcmp(argv[1], "wait") == 0) {
    Sleep(INFINITE);
    return 0;
  }
  if (argc == 5 && std::strcmp(argv[1], "ask") == 0) return Ask(argv[2], argv[3], argv[4]);
  if (argc == 3 && std::strcmp(argv[1], "shortcut") == 0) return ShowShortcut(argv[2]);
  if (argc == 3 && std::strcmp(argv[1], "open") == 0) return OpenShortcut(argv[2]);
  if (argc == 4 && std::strcmp(argv[1], "console") == 0) return RunInConsole(argv[2], argv[3]);
  std::fprintf(stderr,
               "usage: wintool window|count|press|resources|hold|ask|shortcut|open|console "
               "ARG...\n");
  return 2;
}
