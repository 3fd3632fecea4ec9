// A notice for a person who may have no terminal: on Linux a notification
// through the desktop's notification service (the freedesktop interface on
// the session bus), on Windows a message box.
#pragma once

#include "launch_notices.h"

// Shows `notice`; `urgent` for one that ends a start. False when there is
// no one to show it (no session bus, no notification service): the
// terminal's line is then all there is, as before. Waits a few seconds at
// most for the service's answer.
bool ShowDesktopNotice(const Notice& notice, bool urgent);
