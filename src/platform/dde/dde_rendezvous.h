// The rendezvous directory of the local DDE: where the server instances of
// one user keep their listening sockets.
//
// It is $XDG_RUNTIME_DIR/dde. When that variable is unset, empty, not
// absolute (su and sudo shells, sessions without a login manager's runtime
// directory) or names no directory of ours closed to others (a shared
// folder such as /tmp, another user's), it is a place no other user can
// take first: /run/user/<uid>/dde
// when /run/user/<uid> is a directory of our own closed to others, else .dde
// in our home directory (from the user database, as $HOME may be another
// user's under sudo), and /tmp/dde-<uid> only for a user without either.
// The environment is read anew on every connect and whenever a server
// instance first listens. The directory is only used when it is a real
// directory (not a symlink) owned by our effective uid with no group or
// other access; anything else counts as "no server answers".
#pragma once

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

// Why `dir` cannot be used, for a person: the directory, what is there and
// whose it is ("/tmp/dde-1000 is a directory of uid 1001 (mallory), not of
// uid 1000 (alice)"), or that its path leaves no room for a socket's name
// in a Unix socket's address; empty when it can.
std::string RendezvousRefusal(const std::string& dir);

// Makes `dir` with mode 0700 when it is missing (its parent must exist),
// then checks it; false when it cannot be used.
bool PrepareRendezvous(const std::string& dir);

// The paths of the instance sockets in `dir`, oldest first (by modification
// time, then by name), so the longest-running server is asked first.
std::vector<std::string> InstanceSockets(const std::string& dir);

// A fresh socket name in `dir` without its suffix; unique per process and
// call.
std::string NewInstanceName(const std::string& dir);

// The same name without the directory, for a file made relative to an
// open directory.
std::string NewInstanceBaseName();

}  // namespace dde
