// The buffered text-file line reader.
//
// Bytes are taken as they are. A line ends at LF; CR bytes never reach a
// line. A Ctrl-Z at the start of a line ends the file. The last line counts
// even without a line end; lines have no length limit. While the file is
// open, other programs may read it but not write it, and a file another
// program holds open for writing cannot be opened (code 32): on Windows by
// the file's share mode, elsewhere by a shared advisory lock that a writer's
// lock keeps out. Only regular files are read: a directory, a FIFO or a
// device in a file's place is "File access denied" (code 5).
//
// Every failure raises EInOutError with a Windows error code (on Windows the
// system's own) and the message for that code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/sysutils.h"

// Windows-style error codes the reader raises.
enum IoErrorCode : int {
  kFileNotFound = 2,
  kInvalidFilename = 3,
  kTooManyOpenFiles = 4,
  kAccessDenied = 5,
  kNotEnoughMemory = 8,
  kReadFault = 30,
  kGeneralFailure = 31,  // every errno without a closer match
  kSharingViolation = 32,
};

#ifndef _WIN32
// The Windows-style code for an errno value.
int IoErrorCodeFromErrno(int error_number);
#endif

// "File not found", "Invalid filename", ..., or "I/O error %d".
AnsiString IoErrorMessage(int code);

[[noreturn]] void RaiseInOutError(int code);

class TextFile {
 public:
  explicit TextFile(AnsiString file_name);
  ~TextFile();  // closes quietly if still open
  TextFile(const TextFile&) = delete;
  TextFile& operator=(const TextFile&) = delete;

  // Opens for reading.
  void Reset();
  // True at the end of the file, or before a Ctrl-Z that starts a line.
  bool Eof();
  // The next line without its line end.
  AnsiString ReadLn();
  void Close();

 private:
  bool Fill();  // false at the physical end of the file
  void RequireOpen() const;

  AnsiString file_name_;
  std::intptr_t handle_ = -1;  // the system's file handle; -1 while closed
  std::vector<char> buffer_;
  size_t pos_ = 0;
  size_t end_ = 0;
  bool at_end_ = false;
};
