// Reading a file that someone else writes (a browser's profile, a host
// manifest) without trusting it: the read never blocks and never takes
// more than a bound of memory. Only a regular file is read: a FIFO would
// hold the reader until a writer comes, a device may never end.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

// Larger than any host manifest or browser profile file seen (Chromium's
// Preferences with many extensions is a few MB).
constexpr std::size_t kMaxBoundedFile = 32 * 1024 * 1024;

struct FileText {
  std::optional<std::string> text;  // the bytes, when the file was read
  bool missing = false;             // nothing at that path
  std::string reason;               // why not, for a person: "a FIFO, not a regular file"
};

// The bytes of the regular file at `path` (UTF-8), at most `limit` of them.
// A path that names no regular file, or one larger than `limit`, is not
// read. Opening never waits for a writer; reading waits for nothing.
FileText ReadBoundedFile(const std::string& path, std::size_t limit = kMaxBoundedFile);
