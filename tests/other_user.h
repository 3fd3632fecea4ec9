// Becoming another user in a child process, for tests of what the program
// does with the sockets and files of other users (which needs root).
#pragma once

#include <grp.h>
#include <unistd.h>

constexpr uid_t kNobody = 65534;

// Drops the calling process to `uid` (and the same gid) for good.
inline bool BecomeUser(uid_t uid) {
  if (uid == geteuid()) return true;
  return setgroups(0, nullptr) == 0 && setresgid(uid, uid, uid) == 0 &&
         setresuid(uid, uid, uid) == 0;
}
