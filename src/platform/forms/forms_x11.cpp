#include "platform/forms/forms_x11.h"

#include <xcb/xcb.h>

#include <QGuiApplication>
#include <QWidget>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

xcb_atom_t Atom(xcb_connection_t* connection, const char* name) {
  xcb_intern_atom_cookie_t cookie =
      xcb_intern_atom(connection, 0, static_cast<uint16_t>(strlen(name)), name);
  xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
  xcb_atom_t atom = reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
  free(reply);
  return atom;
}

// The live X connection, or null when the platform is not xcb (the
// offscreen platform has none).
xcb_connection_t* Connection() {
  if (QGuiApplication::platformName() != QLatin1String("xcb")) return nullptr;
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  return x11 != nullptr ? x11->connection() : nullptr;
}

}  // namespace

void MarkWindowStates(QWidget* window, bool taskbar_button, bool stay_on_top) {
  xcb_connection_t* connection = Connection();
  if (connection == nullptr) return;
  std::vector<xcb_atom_t> states;
  if (!taskbar_button) states.push_back(Atom(connection, "_NET_WM_STATE_SKIP_TASKBAR"));
  if (stay_on_top) states.push_back(Atom(connection, "_NET_WM_STATE_ABOVE"));
  // Qt merges its own states into what it finds here before it maps the window.
  xcb_change_property(connection, XCB_PROP_MODE_REPLACE, static_cast<xcb_window_t>(window->winId()),
                      Atom(connection, "_NET_WM_STATE"), XCB_ATOM_ATOM, 32,
                      static_cast<uint32_t>(states.size()), states.data());
  xcb_flush(connection);
}
