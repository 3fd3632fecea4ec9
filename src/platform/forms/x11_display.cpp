/*
 * Reports whether an X display can be reached by opening a connection and closing it again.
 */
#include <xcb/xcb.h>

#include "platform/forms/forms_platform.h"

bool X11DisplayReachable() {
  xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
  const bool reachable = xcb_connection_has_error(connection) == 0;
  xcb_disconnect(connection);
  return reachable;
}
