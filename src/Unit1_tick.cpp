// The poll tick: ask every browser, resolve the page's host, show the
// address and the verdict.
#include "Unit1_core.h"

const char kInternalVerdict[] = "\xC2\xCD\xD3\xD2\xD0\xC5\xCD\xCD\xC8\xC9";  // ВНУТРЕННИЙ
const char kExternalVerdict[] = "\xC2\xCD\xC5\xD8\xCD\xC8\xC9";              // ВНЕШНИЙ

void TForm1Core::PollTick(TTickView& view) {
  AnsiString reply, chosen_reply, host, address;
  // The list is missing when the range file failed to load: nobody to ask.
  const int count = BrowserList ? BrowserList->Count() : 0;
  for (int i = 0; i < count; ++i) {
    reply = QueryBrowserPage((*BrowserList)[i]);
    view.BrowserAsked(i, (*BrowserList)[i], reply);
    if (!reply.empty()) chosen_reply = reply;
  }
  host = PageHost(chosen_reply);
  view.HostTaken(chosen_reply, host);
  if (chosen_reply.empty()) {
    view.ShowNothing();
    return;
  }
  const bool resolved = ResolveHost(host, address);
  view.HostResolved(resolved, address);
  if (!resolved) {
    // No verdict of an earlier page may stand beside a page that has none.
    view.ShowNothing();
    return;
  }
  view.ShowAddress(address);
  if (IsRegionAddress(address))
    view.ShowVerdict(clGreen, kInternalVerdict);
  else
    view.ShowVerdict(clRed, kExternalVerdict);
}
