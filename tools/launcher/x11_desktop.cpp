/*
 * Derives a file-name-safe key for the desktop from the Qt platform and display variables, and
 * asks a window manager over XCB to raise the windows of a given process. DesktopKey works on the
 * strings alone. BringToFront opens its own connection and reads the root window's client list and
 * each window's pid property. It sends an activation message to the root for every window that
 * matches.
 */
#include "x11_desktop.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/ascii.h"

namespace {

bool IsSet(const char* variable) { return variable != nullptr && *variable != '\0'; }

// Letters, digits, "." and "-" as they are; anything else as "_".
std::string FileNamePart(const std::string& text) {
  // For example, "wayland-egl" stays as it is, and "a b/c" becomes "a_b_c".
  std::string part;
  for (char c : text) {
    const bool plain = ascii::IsLetter(c) || ascii::IsDigit(c) || c == '.' || c == '-';
    part += plain ? c : '_';
  }
  return part;
}

// XCB replies are allocated with malloc and belong to the caller, so they are released with free.
struct Freed {
  void operator()(void* p) const { std::free(p); }
};
template <class T>
using Reply = std::unique_ptr<T, Freed>;

xcb_atom_t Atom(xcb_connection_t* connection, const char* name) {
  Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
      connection, xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name),
      nullptr));
  // A failed request gives no reply, and so XCB_ATOM_NONE.
  return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

std::vector<uint32_t> Cardinals(xcb_connection_t* connection, xcb_window_t window,
                                xcb_atom_t property, xcb_atom_t type) {
  Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
      connection, xcb_get_property(connection, 0, window, property, type, 0, 4096), nullptr));
  if (!reply || reply->format != 32) return {};
  const auto* values = static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
  return {values, values + xcb_get_property_value_length(reply.get()) / 4};
}

}  // namespace

std::string DesktopKey(const char* qt_qpa_platform, const char* display,
                       const char* wayland_display) {
  // A platform beginning with "xcb" is X11 and goes on to DISPLAY. Any other platform that is set
  // names the key itself: "wayland" with WAYLAND_DISPLAY unset gives "wayland-wayland-0".
  if (IsSet(qt_qpa_platform) && std::strncmp(qt_qpa_platform, "xcb", 3) != 0) {
    std::string key = FileNamePart(qt_qpa_platform);
    if (key.rfind("wayland", 0) == 0)
      key += "-" + FileNamePart(IsSet(wayland_display) ? wayland_display : "wayland-0");
    return key;
  }
  char* host = nullptr;
  int number = 0;
  // xcb_parse_display gives 0 when DISPLAY cannot be parsed. Then the text itself, or "none",
  // makes the key.
  if (!IsSet(display) || xcb_parse_display(display, &host, &number, nullptr) == 0)
    return "x11-" + FileNamePart(IsSet(display) ? display : "none");
  std::string key = "x11-";
  // Only a named host enters the key: "box:1.0" gives "x11-box-1", and the screen number is left
  // out.
  if (host != nullptr && *host != '\0') key += FileNamePart(host) + "-";
  std::free(host);
  return key + std::to_string(number);
}

bool BringToFront(pid_t pid) {
  // A null name connects to the display that DISPLAY names. The connection must still be
  // disconnected when it failed.
  xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(connection) != 0) {
    xcb_disconnect(connection);
    return false;
  }
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
  const xcb_atom_t active = Atom(connection, "_NET_ACTIVE_WINDOW");
  const xcb_atom_t wm_pid = Atom(connection, "_NET_WM_PID");
  bool found = false;
  for (uint32_t window :
       Cardinals(connection, root, Atom(connection, "_NET_CLIENT_LIST"), XCB_ATOM_WINDOW)) {
    const std::vector<uint32_t> owner = Cardinals(connection, window, wm_pid, XCB_ATOM_CARDINAL);
    // Windows with no _NET_WM_PID, or another pid, are skipped. Every window of the pid gets a
    // request, not only the first.
    if (owner.empty() || owner[0] != static_cast<uint32_t>(pid)) continue;
    xcb_client_message_event_t message = {};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = active;
    message.data.data32[0] = 2;  // from a pager or taskbar: a person's own request
    message.data.data32[1] = XCB_CURRENT_TIME;
    // The message goes to the root with these masks, where the window manager takes such requests.
    xcb_send_event(connection, 0, root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
    found = true;
  }
  // The flush sends the queued requests before the connection closes. No reply is awaited, so
  // `found` says only that a window matched.
  xcb_flush(connection);
  xcb_disconnect(connection);
  return found;
}
