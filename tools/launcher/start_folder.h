// The folder Korvalin runs in when korvalin-launch starts it on Linux.
//
// Korvalin reads "Korvalin.txt" and "browsers.txt" from its current folder,
// and each may come from another place (the person's folder, /etc/korvalin,
// the sample's copy). So it runs in a folder of the person's own, closed to
// everyone else, where each name is a symbolic link to the chosen file,
// made anew at every start: Korvalin reads the file where it lies, so that
// an administrator's change reaches it at the next start, with the share
// rule and the line numbers of the real file, and no copy goes stale.
//
// The folder is $XDG_RUNTIME_DIR/korvalin (the login's private runtime
// folder, gone at logout); without that variable /run/user/UID/korvalin;
// without that ~/.cache/korvalin-HOST. It is used only when it is a real
// folder (not a link) of the person's with no group or other access, so no
// one else can put a link there for Korvalin to follow.
//
// It also holds one claim per desktop: a lock on a file that Korvalin
// inherits from the launcher, so the claim ends when Korvalin ends, however
// it ends, and a second start can tell that the window runs.
#pragma once

#include <sys/types.h>

#include <string>

#include "platform/unique_fd.h"

class StartFolder {
 public:
  // Where the folder is, as the environment names it now.
  static std::string Where();

  // Makes the folder where it is missing and opens it; false, with
  // `error` for a person, when it cannot be made or is not the person's
  // alone.
  bool Open(std::string* error);
  const std::string& Path() const { return path_; }

  // Takes the claim of the desktop `desktop_key`: 0 when it is ours now,
  // else the pid of the Korvalin that holds it (-1 when it cannot be told),
  // or -2 with `error` when the claim cannot be taken at all.
  pid_t Claim(const std::string& desktop_key, std::string* error);

  // Makes `name` a link to `target`, in place of what was there, at once:
  // a Korvalin starting beside us never sees the name missing.
  bool Link(const std::string& name, const std::string& target, std::string* error);

  // Makes the folder the current one.
  bool Enter(std::string* error);

 private:
  std::string path_;
  posix::UniqueFd folder_;
  // Left open through exec: Korvalin holds the claim from then on.
  posix::UniqueFd claim_;
};
