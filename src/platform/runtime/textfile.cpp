/*
 * Reads a text file line by line through a 64 KiB buffer, reporting failures as EInOutError with
 * Windows error codes. Reset opens the file, closing any earlier one, and must come before Eof,
 * ReadLn and Close, which otherwise raise code 103. Fill refills the buffer only once it is used
 * up, and after a zero-byte read it reads no more until the next Reset.
 */
#include "platform/textfile.h"

#include <algorithm>
#include <cstring>

#include "platform/runtime/textfile_os.h"

namespace {

constexpr size_t kBufferSize = 64 * 1024;
constexpr char kCtrlZ = 26;
// Windows reports reading a file that is not open as code 103.
constexpr int kFileNotOpen = 103;

struct CodeMessage {
  int code;
  const char* message;
};

constexpr CodeMessage kCodeMessages[] = {
    {kFileNotFound, "File not found"},
    {kInvalidFilename, "Invalid filename"},
    {kTooManyOpenFiles, "Too many open files"},
    {kAccessDenied, "File access denied"},
};

}  // namespace

AnsiString IoErrorMessage(int code) {
  for (const CodeMessage& m : kCodeMessages)
    if (m.code == code) return m.message;
  return Format("I/O error %d", code);
}

void RaiseInOutError(int code) { throw EInOutError(code, IoErrorMessage(code)); }

TextFile::TextFile(AnsiString file_name) : file_name_(std::move(file_name)) {}

TextFile::~TextFile() {
  if (handle_ != -1) textfile_os::CloseQuietly(handle_);
}

void TextFile::Reset() {
  if (handle_ != -1) Close();
  // A name with a NUL byte cannot name a file.
  if (file_name_.find('\0') != AnsiString::npos) RaiseInOutError(kInvalidFilename);
  handle_ = textfile_os::OpenForReading(file_name_);
  buffer_.resize(kBufferSize);
  pos_ = end_ = 0;
  at_end_ = false;
}

void TextFile::RequireOpen() const {
  if (handle_ == -1) RaiseInOutError(kFileNotOpen);
}

bool TextFile::Fill() {
  if (pos_ < end_) return true;
  if (at_end_) return false;
  size_t got = textfile_os::Read(handle_, buffer_.data(), buffer_.size());
  pos_ = 0;
  end_ = got;
  at_end_ = got == 0;
  return got > 0;
}

bool TextFile::Eof() {
  RequireOpen();
  // A Ctrl-Z at the next unread byte also counts as the end.
  return !Fill() || buffer_[pos_] == kCtrlZ;
}

AnsiString TextFile::ReadLn() {
  RequireOpen();
  AnsiString line;
  while (Fill()) {
    const char* start = buffer_.data() + pos_;
    const char* newline = static_cast<const char*>(std::memchr(start, '\n', end_ - pos_));
    size_t span = newline ? static_cast<size_t>(newline - start) : end_ - pos_;
    size_t old_size = line.size();
    line.append(start, span);
    // Each carriage return in the span is removed, not only one before the newline, and the loop
    // joins a line that is split across two fills.
    if (std::memchr(start, '\r', span) != nullptr)
      line.erase(std::remove(line.begin() + old_size, line.end(), '\r'), line.end());
    pos_ += span;
    if (newline) {
      ++pos_;
      break;
    }
  }
  return line;
}

void TextFile::Close() {
  RequireOpen();
  std::intptr_t handle = handle_;
  // The handle is cleared first, so if the close throws, the file is still marked closed and the
  // destructor does not close it again.
  handle_ = -1;
  buffer_.clear();
  buffer_.shrink_to_fit();
  textfile_os::Close(handle);
}
