// The text-file reader on Windows files: the share mode gives the sharing
// rule, and GetLastError the codes.
#include <windows.h>

#include "platform/runtime/textfile_os.h"
#include "platform/textfile.h"

namespace {

HANDLE ToHandle(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

[[noreturn]] void RaiseLastError() { RaiseInOutError(static_cast<int>(GetLastError())); }

}  // namespace

namespace textfile_os {

std::intptr_t OpenForReading(const AnsiString& file_name) {
  // Others may read alongside; a writer already there makes this fail with
  // ERROR_SHARING_VIOLATION (32), and while we hold the file no writer gets in.
  HANDLE file = CreateFileA(file_name.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) RaiseLastError();
  // Only a file on a disk is read: a pipe or a device in its place is
  // refused as access denied.
  if (GetFileType(file) != FILE_TYPE_DISK) {
    CloseHandle(file);
    RaiseInOutError(ERROR_ACCESS_DENIED);
  }
  return reinterpret_cast<std::intptr_t>(file);
}

std::size_t Read(std::intptr_t handle, char* buffer, std::size_t size) {
  DWORD got = 0;
  DWORD wanted = size > MAXDWORD ? MAXDWORD : static_cast<DWORD>(size);
  if (!ReadFile(ToHandle(handle), buffer, wanted, &got, nullptr)) RaiseLastError();
  return got;
}

void Close(std::intptr_t handle) {
  if (!CloseHandle(ToHandle(handle))) RaiseLastError();
}

void CloseQuietly(std::intptr_t handle) noexcept { CloseHandle(ToHandle(handle)); }

}  // namespace textfile_os
