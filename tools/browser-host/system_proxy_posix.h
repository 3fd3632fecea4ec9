// The pieces of BrowserSystemProxy on Linux, for its tests: what was read
// of the environment and the desktops' settings, and the decision made of it.
#pragma once

#include <optional>
#include <string>

#include "system_proxy.h"

namespace system_proxy {

constexpr int kGsettingsWaitMs = 2000;

// What was read, for the decision below.
struct DesktopFacts {
  // The first proxy variable of the environment that names a proxy.
  std::optional<std::string> variable;
  // gsettings' answer for the mode ("'none'", "'manual'", "'auto'"); nothing
  // when it could not be run or failed otherwise than for a missing schema.
  std::optional<std::string> gnome_mode;
  bool gnome_schema_missing = false;
  // A desktop session is named (XDG_CURRENT_DESKTOP or DESKTOP_SESSION), so
  // the browser may follow a desktop setting that could not be read.
  bool desktop_named = false;
  // kioslaverc's ProxyType and the file it came from; nothing without one.
  std::optional<std::string> kde_proxy_type;
  std::string kde_file;
};

SystemProxy Judge(const DesktopFacts& facts);

// The value of ProxyType in the [Proxy Settings] group of a kioslaverc's
// text, if it is there.
std::optional<std::string> KioslavercProxyType(const std::string& text);

}  // namespace system_proxy
