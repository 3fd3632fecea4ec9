// What korvalin-launch asks of the desktop Korvalin's window will be on.
#pragma once

#include <sys/types.h>

#include <string>

// A name for the desktop the window will be on, fit for a file name: the X
// display's host and number from DISPLAY ("x11-0" for ":0" and ":0.1"
// alike, since both are one screen's server), or for a Qt platform the
// person chose (QT_QPA_PLATFORM) that platform and, for Wayland, its
// socket. `qt_qpa_platform` and the variables may be null.
std::string DesktopKey(const char* qt_qpa_platform, const char* display,
                       const char* wayland_display);

// Asks the window manager of DISPLAY to bring the window of process `pid`
// (its _NET_WM_PID) to the front, as a taskbar does; false when no managed
// window of that process is there. Whether the window manager complies is
// its own affair.
bool BringToFront(pid_t pid);
