#include <windows.h>

#include <algorithm>

#include "bounded_file.h"
#include "win32_text.h"

namespace {

// The system's words for an error, without the full stop and line end.
std::string ErrorText(DWORD error) {
  wchar_t* text = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::wstring words = length ? std::wstring(text, length) : L"error " + std::to_wstring(error);
  if (text) LocalFree(text);
  while (!words.empty() && (words.back() == L'\n' || words.back() == L'\r' ||
                            words.back() == L'.' || words.back() == L' '))
    words.pop_back();
  return Utf8(words);
}

FileText Failed(DWORD error) {
  FileText file;
  file.missing = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
  // The same words for a missing file whatever the system's language.
  file.reason = file.missing ? "no such file" : ErrorText(error);
  return file;
}

struct Handle {
  HANDLE handle;
  ~Handle() {
    if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
  }
};

std::string TooLarge(std::size_t limit) {
  return "larger than " + std::to_string(limit / (1024 * 1024)) + " MB";
}

}  // namespace

FileText ReadBoundedFile(const std::string& path, std::size_t limit) {
  // The chain names absolute paths only; a relative one would be read
  // from wherever the check runs.
  const bool absolute =
      (path.size() > 2 && path[1] == ':' && (path[2] == '\\' || path[2] == '/')) ||
      path.rfind("\\\\", 0) == 0;
  if (!absolute) {
    FileText file;
    file.reason = "not an absolute path";
    return file;
  }
  // Backup semantics: a folder opens too, and is then named as one.
  Handle file{CreateFileW(Wide(path).c_str(), GENERIC_READ,
                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                          OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr)};
  if (file.handle == INVALID_HANDLE_VALUE) return Failed(GetLastError());
  FileText text;
  BY_HANDLE_FILE_INFORMATION info;
  if (GetFileType(file.handle) != FILE_TYPE_DISK) {
    text.reason = "a pipe or device, not a regular file";
    return text;
  }
  if (!GetFileInformationByHandle(file.handle, &info)) return Failed(GetLastError());
  if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
    text.reason = "a folder, not a regular file";
    return text;
  }
  const unsigned long long size =
      (static_cast<unsigned long long>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  if (size > limit) {
    text.reason = TooLarge(limit);
    return text;
  }
  std::string bytes(static_cast<std::size_t>(size) + 1, '\0');
  std::size_t got_all = 0;
  for (;;) {
    if (got_all == bytes.size()) {
      if (bytes.size() > limit) {
        text.reason = TooLarge(limit);
        return text;
      }
      bytes.resize(std::min(limit + 1, bytes.size() * 2));
    }
    DWORD got = 0;
    const DWORD want = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - got_all, 1 << 20));
    if (!ReadFile(file.handle, &bytes[got_all], want, &got, nullptr)) return Failed(GetLastError());
    if (got == 0) break;
    got_all += got;
  }
  bytes.resize(got_all);
  text.text = std::move(bytes);
  return text;
}
