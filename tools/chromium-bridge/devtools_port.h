// Where a running browser's DevTools endpoint listens: the port that the
// browser writes into the file DevToolsActivePort of its profile directory
// when it is started with --remote-debugging-port.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace bridge {

constexpr const char* kActivePortFile = "DevToolsActivePort";

// The port on the first line of DIR/DevToolsActivePort: decimal digits
// only (decimal_text.h), 1 to 65535. Nothing when the file is missing or says anything else.
std::optional<unsigned> ReadActivePort(const std::string& profile_dir);

// The profile directories that Chromium, Chrome (stable and beta), Edge and
// Brave use by default, under the user's configuration directory.
std::vector<std::string> UsualProfileDirs(const std::string& config_home);

// The user's configuration directory: $XDG_CONFIG_HOME when it is an
// absolute path (the browsers honour it too), else $HOME/.config.
std::string ConfigHome();

// The ports that the profiles' DevToolsActivePort files name, the file
// written last first: the browser started most recently comes first, and
// the others follow, since a browser that has ended leaves its file behind.
// A port named twice is given once.
std::vector<unsigned> ActivePortsNewestFirst(const std::vector<std::string>& profile_dirs);

}  // namespace bridge
