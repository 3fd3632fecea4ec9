// Which Qt platform the forms run on, and what the program says about it.
//
// Qt prefers its Wayland plugin whenever a Wayland session runs, but Wayland
// gives an ordinary window no place of its choosing, no staying above other
// windows and no way off the taskbar: all three hold only on X11, where the
// window manager is asked for them (forms_x11.h). So the program runs on X11
// (through XWayland in a Wayland session) unless the person names a platform.
#pragma once

#include <string>
#include <vector>

// The arguments that go after the program's name on the command line given
// to QApplication: "-platform xcb" when `qt_qpa_platform` (the variable
// QT_QPA_PLATFORM, null when unset) names none; none when it does, so that
// Qt takes the person's choice. A command-line argument, unlike the
// variable, is not inherited by the programs this one starts.
std::vector<std::string> QtPlatformArguments(const char* qt_qpa_platform);

// True when the program's windows will be on X11: the variable is unset or
// names xcb first.
bool RunsOnX11(const char* qt_qpa_platform);

// True when the X display that DISPLAY names accepts a connection.
bool X11DisplayReachable();

// The one line (without its newline) that says why the program cannot run
// when the X display cannot be opened; `display` and `wayland_display` are
// the variables DISPLAY and WAYLAND_DISPLAY, null when unset. In a Wayland
// session the missing X server is XWayland, and the line says how to run
// without it.
std::string NoX11DisplayMessage(const char* display, const char* wayland_display);

// The one line (without its newline) that warns that on the Qt platform
// `platform_name`, chosen through QT_QPA_PLATFORM, the window's place, its
// staying above others and its absence from the taskbar do not hold; empty
// on X11 and on the platforms that show nothing on a screen.
std::string PlatformWarning(const std::string& platform_name);
