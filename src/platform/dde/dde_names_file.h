// The names file of a server instance of the local DDE: the service names
// it offers, published beside its socket so that a client asks only the
// instances that may take its service, and a hung instance of another
// service costs it nothing.
//
// For the socket <base>.sock the file is <base>.names: every name followed
// by LF. It is written under a temporary name and renamed into place, so a
// reader sees the old list or the new one, never half of one. An instance
// without a usable names file (a server that does not publish, a name that
// holds a line end, a file too large) is asked for every service, as
// servers always were. doc/dde-wire.md describes it for other servers.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace dde {

constexpr const char* kNamesSuffix = ".names";
// A names file larger than this is not read: its instance is simply asked.
constexpr std::size_t kMaxNamesFileSize = 64 * 1024;

// <base>.names for the instance socket <base>.sock.
std::string NamesPathOf(const std::string& socket_path);

// Writes `names` as the names file of the socket `socket_path` (which need
// not exist yet). When that cannot be done, no names file is left, so the
// instance is asked for everything; gives false then.
bool PublishNames(const std::string& socket_path, const std::vector<std::string>& names);

// The names the instance at `socket_path` published, or nothing when it has
// no usable names file.
std::optional<std::vector<std::string>> PublishedNames(const std::string& socket_path);

// Removes the socket of a dead instance together with its names file.
void RemoveInstance(const std::string& socket_path);

}  // namespace dde
