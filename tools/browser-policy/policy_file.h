// The files a policy lives in, read and replaced so that a browser
// starting at any moment reads either the old file or the new one whole,
// never half of one. Every call returns; none blocks on a FIFO or device
// put where a file was expected.
#pragma once

#include <optional>
#include <string>
#include <variant>

#include "policy_merge.h"

// Policy files are small; anything much larger was not meant as one.
constexpr long kMostPolicyBytes = 4 * 1024 * 1024;

struct FileMissing {};
struct FileError {
  std::string message;  // "PATH: reason", as the tool prints it
};

// The bytes of a regular file of at most kMostPolicyBytes (a symlink to
// one is followed), or that there is none, or why it cannot be read.
std::variant<std::string, FileMissing, FileError> ReadPolicyBytes(const std::string& path);

// The file parsed as JSON, or that there is none, or why it cannot be
// read or parsed.
std::variant<PolicyJson, FileMissing, FileError> ReadPolicyJson(const std::string& path);

// Replaces the file at `path` with `bytes`: written to a new file in the
// same folder, flushed to disk and renamed over it, keeping the replaced
// file's mode (0644 for a new file). The folders above are made, 0755,
// where missing. A symlink at `path` is replaced through: its target gets
// the new bytes, and the link stays. Gives why it could not.
std::optional<FileError> ReplaceFile(const std::string& path, const std::string& bytes);

// Removes the file at `path`, a symlink itself rather than its target;
// gives why it could not.
std::optional<FileError> RemoveFile(const std::string& path);

// Whether `path` is a symlink (to anything).
bool IsSymlink(const std::string& path);
