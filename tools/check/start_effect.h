// What the window's start attempt does when it runs a command line: for the
// browsers whose program names a person is likely to list, in words.
#pragma once

#include <string>

#include "platform/sysutils.h"

// One phrase: what running `command` ("NAME WWW_GetWindowInfo") does, on
// every tick while no server offers NAME.
std::string StartEffect(const AnsiString& command);
