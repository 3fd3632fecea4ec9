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
// only, 1 to 65535. Nothing when the file is missing or says anything else.
std::optional<unsigned> ReadActivePort(const std::string& profile_dir);

// The profile directories that Chromium, Chrome (stable and beta), Edge and
// Brave use by default, under the user's configuration directory.
std::vector<std::string> UsualProfileDirs(const std::string& config_home);

// The user's configuration directory: $XDG_CONFIG_HOME when it is an
// absolute path (the browsers honour it too), else $HOME/.config.
std::string ConfigHome();

// Of the profiles whose DevToolsActivePort names a port, the one whose file
// was written last: the browser started most recently.
std::optional<unsigned> NewestActivePort(const std::vector<std::string>& profile_dirs);

}  // namespace bridge
