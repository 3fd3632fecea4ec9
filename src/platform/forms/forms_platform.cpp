/*
 * Decides whether the program forces Qt onto X11, and what it prints when the display is missing
 * or another platform was chosen. It works from QT_QPA_PLATFORM, DISPLAY and WAYLAND_DISPLAY, each
 * passed in as a string that is null when unset. IsSet treats an empty variable like an unset one,
 * both in the arguments and in the X11 check.
 */
#include "platform/forms/forms_platform.h"

#include <cstring>

namespace {

// Platforms on which the window's place, stacking and taskbar entry are
// not in question: X11 keeps them, and these others put nothing on a
// screen (tests and tools run on them).
const char* const kPlatformsWithoutWarning[] = {"xcb", "offscreen", "minimal"};

bool IsSet(const char* variable) { return variable != nullptr && *variable != '\0'; }

}  // namespace

std::vector<std::string> QtPlatformArguments(const char* qt_qpa_platform) {
  if (IsSet(qt_qpa_platform)) return {};
  return {"-platform", "xcb"};
}

bool RunsOnX11(const char* qt_qpa_platform) {
  // Only the first three characters are compared, so any value starting with "xcb" counts as X11.
  return !IsSet(qt_qpa_platform) || std::strncmp(qt_qpa_platform, "xcb", 3) == 0;
}

std::string NoX11DisplayMessage(const char* display, const char* wayland_display) {
  // A set WAYLAND_DISPLAY decides which of the two messages is given; DISPLAY only changes the
  // wording, and an empty DISPLAY is quoted as "".
  if (IsSet(wayland_display)) {
    std::string what = display != nullptr ? "cannot open the X display \"" + std::string(display) +
                                                "\" of this Wayland session"
                                          : std::string("this Wayland session has no X server");
    return "korvalin: " + what +
           ": XWayland is missing or not running, and Korvalin needs it to keep its window at its "
           "place, above other windows and off the taskbar. Install XWayland, or run Korvalin "
           "without it: QT_QPA_PLATFORM=wayland korvalin";
  }
  std::string why = display != nullptr ? "cannot open the display \"" + std::string(display) + "\""
                                       : std::string("no display (DISPLAY is not set)");
  return "korvalin: " + why +
         ". Run it in a desktop session, or on a virtual display (for instance: xvfb-run -a "
         "korvalin).";
}

std::string PlatformWarning(const std::string& platform_name) {
  // Whole names are compared, and only these three stay quiet; every other name gets the warning.
  for (const char* quiet : kPlatformsWithoutWarning)
    if (platform_name == quiet) return {};
  return "korvalin: on the Qt platform \"" + platform_name +
         "\" (from QT_QPA_PLATFORM) the window has no fixed place, other windows may cover it "
         "and it may get a taskbar entry; unset QT_QPA_PLATFORM to run on X11 (through XWayland "
         "in a Wayland session), which keeps all three.";
}
