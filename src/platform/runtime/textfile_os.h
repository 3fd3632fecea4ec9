// The operating system's side of the text-file reader: one file per system
// (textfile_posix.cpp, textfile_win32.cpp). Each raises EInOutError with the
// Windows error code of a failure.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/sysutils.h"

namespace textfile_os {

// Opens `file_name` for reading, letting others read but not write while it
// is open; gives the handle.
std::intptr_t OpenForReading(const AnsiString& file_name);

// Reads up to `size` bytes; gives how many, 0 at the end of the file.
std::size_t Read(std::intptr_t handle, char* buffer, std::size_t size);

void Close(std::intptr_t handle);

// Closes without reporting a failure, for clean-up.
void CloseQuietly(std::intptr_t handle) noexcept;

}  // namespace textfile_os
