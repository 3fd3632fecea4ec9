// Where korvalin-region puts its range file, with the same promises on
// either system (output_file_posix.cpp, output_file_win32.cpp).
//
// A range file is replaced whole or not at all: the new text is written to
// a file of its own beside the old one, and only a commit puts it in the
// old one's place, in one step, so that a failed run, a full disk or a
// crash leaves the old file as it was (Korvalin with an empty or half
// range file calls every page outside). And no input may be the output:
// the identities below tell when two names, or a name and a standard
// stream, are one file.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

// Two names or streams are one file when their identities are equal: the
// device and the inode on POSIX, the volume's serial number and the file's
// index on Windows.
struct FileIdentity {
  std::uint64_t volume = 0;
  std::uint64_t index = 0;
  bool operator==(const FileIdentity& other) const {
    return volume == other.volume && index == other.index;
  }
};

// The identity of the file `path` names (through symbolic links); none when
// there is no such file or it cannot be asked.
std::optional<FileIdentity> IdentityOfPath(const std::string& path);

// The identity of the file that standard input or output is, when it is a
// file on a disk; none for a terminal, a pipe or a device, which hold no
// list to lose.
std::optional<FileIdentity> IdentityOfStandardInput();
std::optional<FileIdentity> IdentityOfStandardOutput();

// A new version of a file, written beside it and put in its place by
// Commit(); gone again, leaving the file as it was, when dropped without.
class ReplacingFile {
 public:
  // Makes the new file beside `path`, or beside the file that `path` names
  // when it is a symbolic link, which stays one. Gives it or why not, as a
  // message's end ("cannot be written: ...").
  static std::variant<ReplacingFile, std::string> Open(const std::string& path);

  ReplacingFile(ReplacingFile&&) noexcept;
  ReplacingFile& operator=(ReplacingFile&&) noexcept;
  ~ReplacingFile();

  // Writes all of `bytes`; why not, when not.
  std::optional<std::string> Write(std::string_view bytes);

  // Puts the new file in the old one's place, in one step, once its bytes
  // are on the disk, with the old file's permissions (on POSIX its mode
  // and, where allowed, its owner and group; on Windows its attributes and
  // access list), or those a new file gets when there was none. Why not,
  // when not: then the old file is as it was.
  std::optional<std::string> Commit();

 private:
  struct System;
  explicit ReplacingFile(std::unique_ptr<System> system);
  std::unique_ptr<System> system_;
};
