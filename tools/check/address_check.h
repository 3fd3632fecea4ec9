// Which address the window's verdict is about, for the tick's kept reply:
// the address the browser really reached (where one of the extension's
// browser hosts gave it as the page's host), or Korvalin's own lookup of
// the page's name, and why (a proxy, IPv6, no address known, or a browser
// over DDE, which names the page and not the address it reached). Where
// the browser's address and Korvalin's own lookup of the name differ in
// their verdicts, both are told.
#pragma once

#include <optional>
#include <string>

#include "Unit1_core.h"
#include "page_address_note.h"
#include "report_text.h"
#include "tick_check.h"

struct AddressCheck {
  bool asked = false;  // the tick kept a reply, so its browser was asked
  // The host's note about the kept reply; nothing from a browser over DDE.
  std::optional<PageAddressNote> note;
  // The host's note is about another reply: the page changed meanwhile.
  bool changed = false;
  // With a note from the browser: Korvalin's own lookup of the note's host
  // name, and the two verdicts.
  std::optional<bool> resolved;
  AnsiString lookup_address;
  bool lookup_inside = false;
  bool browser_inside = false;
};

// Asks the browser whose reply `tick` kept for the host's note (starting
// nothing), and where the host gave the browser's address, looks the note's
// host name up as the window would.
AddressCheck CheckAddress(const TickReport& tick, TForm1Core& window);

std::string AddressCheckText(const TickReport& tick, const AddressCheck& check,
                             const ReportStyle& style);

// A few words for --watch: "browser's address" or "own lookup: REASON".
std::string AddressCheckBrief(const AddressCheck& check);
