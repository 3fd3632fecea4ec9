// The status window's tool tip: what the two labels show, in words.
#include "Unit1_core.h"

AnsiString StatusHint(const AnsiString& address, const AnsiString& verdict) {
  const AnsiString where = verdict == kInternalVerdict   ? "inside your region"
                           : verdict == kExternalVerdict ? "outside your region"
                                                         : "";
  if (address.empty() && where.empty())
    return "No browser reports a page, so both lines are empty. korvalin-check tells why.";
  const AnsiString server = "The server of the browser's page";
  if (address.empty()) return server + " lies " + where + ".";
  return server + " is at " + address + (where.empty() ? "." : ", " + where + ".");
}
