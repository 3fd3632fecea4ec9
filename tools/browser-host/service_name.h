// The DDE names of the host: the service it offers, one for each browser
// family, told apart by how the browser starts its host, and the topic and
// items it answers.
//
// Neither name is a program's, so Korvalin's attempt to start a browser
// that does not answer starts nothing, and both differ at a glance from
// korvalin-chromium, the DevTools bridge, which is a program.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "page_address_note.h"

constexpr const char* kFirefoxService = "Korvalin.Firefox";
constexpr const char* kChromiumService = "Korvalin.Chromium";

// The topic the host takes conversations on, and the item of the page
// query: the window identifier for the most recently active window, which
// is the window the extension reports.
constexpr const char* kPageQueryTopic = "WWW_GetWindowInfo";
constexpr const char* kMostRecentWindowItem = "0xFFFFFFFF";
// The host also answers kPageAddressItem (page_address_note.h) whenever it
// answers the page query.

// The service for the browser that started the host with `args` (the
// arguments after the program's name): Firefox passes the path of the host
// manifest and then the extension's id; the Chromium family passes the
// extension's origin, chrome-extension://ID/ (on Windows with
// --parent-window=N beside it). Nothing for any other command line.
std::optional<std::string> ServiceNameFor(const std::vector<std::string>& args);
