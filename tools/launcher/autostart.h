// Starting Korvalin at login, the freedesktop way: the menu entry, with the
// launcher's own path as its command, in the person's autostart folder.
// The person turns it on and off; nothing else writes it.
#pragma once

#include <string>

// Writes `autostart_entry` from the menu entry `menu_entry` with `Exec`
// set to `launcher`, replacing it at once; false with `error` when the
// menu entry cannot be read or the launcher's path would need quoting in
// an Exec line (an entry that fails is worse than none).
bool TurnAutostartOn(const std::string& menu_entry, const std::string& launcher,
                     const std::string& autostart_entry, std::string* error);

// Removes `autostart_entry`; no error when it is not there.
bool TurnAutostartOff(const std::string& autostart_entry, std::string* error);
