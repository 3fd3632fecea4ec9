// Points XDG_RUNTIME_DIR at a fresh temporary directory for the life of the
// object, so no test ever meets the user's real DDE rendezvous directory.
#pragma once

#include <stdlib.h>

#include <optional>
#include <string>

#include "temp_dir.h"

class PrivateRuntimeDir {
 public:
  PrivateRuntimeDir() {
    if (const char* old = getenv("XDG_RUNTIME_DIR")) saved_ = old;
    setenv("XDG_RUNTIME_DIR", dir_.Path().c_str(), 1);
  }
  ~PrivateRuntimeDir() {
    if (saved_)
      setenv("XDG_RUNTIME_DIR", saved_->c_str(), 1);
    else
      unsetenv("XDG_RUNTIME_DIR");
  }
  PrivateRuntimeDir(const PrivateRuntimeDir&) = delete;
  PrivateRuntimeDir& operator=(const PrivateRuntimeDir&) = delete;

  const std::string& Path() const { return dir_.Path(); }
  // The rendezvous directory inside it.
  std::string Rendezvous() const { return dir_.Path("dde"); }

 private:
  TempDir dir_;
  std::optional<std::string> saved_;
};
