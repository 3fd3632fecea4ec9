// The rendezvous directory of the local DDE: where the server instances of
// one user keep their listening sockets.
//
// It is $XDG_RUNTIME_DIR/dde, or /tmp/dde-<uid> when that variable is unset,
// empty or not absolute. The environment is read anew on every connect and
// whenever a server instance first listens. The directory is only used when
// it is a real directory (not a symlink) owned by our effective uid with no
// group or other access; anything else counts as "no server answers".
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace dde {

// File-name ending of a live instance's socket; a socket being set up ends
// in kSettingUpSuffix until it listens, so clients never see it half-made.
constexpr const char* kSocketSuffix = ".sock";
constexpr const char* kSettingUpSuffix = ".new";

// The directory path the environment names now.
std::string RendezvousPath();

enum class RendezvousState {
  kSafe,     // a directory of ours, closed to everyone else
  kMissing,  // nothing there yet
  kUnsafe,   // a symlink, another kind of file, another owner or open modes
};

RendezvousState CheckRendezvous(const std::string& dir);

// Makes `dir` with mode 0700 when it is missing (its parent must exist),
// then checks it; false when it cannot be used.
bool PrepareRendezvous(const std::string& dir);

// The paths of the instance sockets in `dir`, oldest first (by modification
// time, then by name), so the longest-running server is asked first.
std::vector<std::string> InstanceSockets(const std::string& dir);

// Published names. Beside its socket BASE.sock an instance may publish the
// service names it offers, so that a client passes it over without a round
// trip when it offers not the one asked for: the file BASE.names says that
// it publishes, and a file BASE.KEY.name stands for each name it offers,
// KEY being NameKey of the name. An instance without BASE.names is asked
// for every service. Files of an instance are made before it can be found
// and removed marker first, so a client never passes over an instance that
// offers the service.
constexpr const char* kPublishesSuffix = ".names";
constexpr const char* kNameSuffix = ".name";

// 16 lowercase hexadecimal digits: the 64-bit FNV-1a hash of the name with
// ASCII letters lowered, so that names that compare alike share it. Two
// names with one key only cost a client a refused connect.
std::string NameKey(const std::string& service);
constexpr std::size_t kNameKeyLength = 16;

// As InstanceSockets, without the instances whose published names do not
// include `service`.
std::vector<std::string> InstanceSocketsFor(const std::string& dir, const std::string& service);

// The instance socket's path without its suffix.
std::string InstanceBase(const std::string& socket_path);

// Server side: makes BASE.names, or BASE.KEY.name for `service`; false when
// the file cannot be made.
bool PublishNames(const std::string& base);
bool PublishName(const std::string& base, const std::string& service);
// Removes BASE.KEY.name of `service`.
void WithdrawName(const std::string& base, const std::string& service);
// Removes BASE.names, then every BASE.*.name in `dir`: for an instance
// that has ended, or that cannot keep its names published.
void WithdrawPublishedNames(const std::string& dir, const std::string& base);

// A fresh socket name in `dir` without its suffix; unique per process and
// call.
std::string NewInstanceName(const std::string& dir);

}  // namespace dde
