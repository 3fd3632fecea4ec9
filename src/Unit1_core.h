// What the status window does that needs no window: the region table, the
// browser list, the page query, host resolution and the poll tick's
// decisions. It uses no part of the form library, so that the tools, which
// link no window, include this header alone; Unit1.h adds the window.
#pragma once

#include <memory>

#include "platform/classes.h"
#include "platform/colors.h"
#include "platform/indexed_array.h"
#include "platform/sysutils.h"

// The range file and the browser list file, looked up in the current
// directory.
extern const char kRangeFileName[];
extern const char kBrowserListFileName[];

// The verdicts the tick writes into Label2, in code page 1251: inside a
// block ("ВНУТРЕННИЙ", in green) and outside all blocks ("ВНЕШНИЙ", in red).
extern const char kInternalVerdict[];
extern const char kExternalVerdict[];

// Where a poll tick shows what it found: the window's two labels, or a
// report. The tick also tells each step on its way, for a view that
// explains a tick; the window shows only the labels.
class TTickView {
 public:
  virtual ~TTickView() = default;

  // Both labels emptied, Label1 first.
  virtual void ShowNothing() = 0;
  // Label1's caption: the dotted quad.
  virtual void ShowAddress(const AnsiString& address) = 0;
  // Label2's font colour, then its caption.
  virtual void ShowVerdict(TColor colour, const AnsiString& caption) = 0;

  // Browser `index` of the list, named `service`, gave `reply`.
  virtual void BrowserAsked(int /*index*/, const AnsiString& /*service*/,
                            const AnsiString& /*reply*/) {}
  // The reply the tick keeps and its page host.
  virtual void HostTaken(const AnsiString& /*chosen_reply*/, const AnsiString& /*host*/) {}
  // Whether the host resolved, and to which address.
  virtual void HostResolved(bool /*resolved*/, const AnsiString& /*address*/) {}
};

// What the status window holds and does that needs no window: the browser
// list, the region table and the octet cells with their routines, and the
// poll tick's decisions. Tools use it exactly as the window does, without a
// display.
class TForm1Core {
 public:
  // DDE service names of the browsers to ask; null until LoadBrowserList.
  std::unique_ptr<TStringList> BrowserList;
  // The region table: block i is the half-open range
  // [RangeStart[i], RangeEnd[i]) of address values.
  IndexedArray<Extended, 1, 50> RangeStart;
  IndexedArray<Extended, 1, 50> RangeEnd;
  int RangeCount = 0;
  // The octet cells, written only by ParseOctets.
  IndexedArray<int, 1, 4> Octets;

  void ParseOctets(const AnsiString& text);
  // Octets[1] * 2^24 + Octets[2] * 2^16 + Octets[3] * 2^8 + Octets[4].
  Extended AddressValue() const;
  void LoadRegionTable();
  // Makes `line` of the range file block i of the table; RangeCount is
  // left to the caller.
  void LoadRangeLine(int i, const AnsiString& line);
  bool IsRegionAddress(const AnsiString& address);
  void LoadBrowserList();
  // One poll tick: asks every listed browser, resolves the page's host and
  // shows the address and the verdict in `view`.
  void PollTick(TTickView& view);
};

// The DDE topic of the page query.
extern const char kPageTopic[];

// The window information text of the browser offering `service`: its reply
// to "WWW_GetWindowInfo", up to the first NUL; empty on any failure.
AnsiString QueryBrowserPage(const AnsiString& service);

// The prefix text of a range-file line: the two characters after its first
// "/", as far as the line reaches; its first two without a "/".
AnsiString RangePrefixText(const AnsiString& line);

// Whether a line of the browser list names a browser: neither a comment
// (";" first) nor empty.
bool NamesBrowser(const AnsiString& line);

// Characters 9 to 263 of `text` up to the first "/" among them; empty when
// there is none.
AnsiString PageHost(const AnsiString& text);

// The status window's tool tip for what its two labels show: the server's
// address and whether it lies in the region, or, while both are empty, that
// no browser reports a page and that korvalin-check tells why.
AnsiString StatusHint(const AnsiString& address, const AnsiString& verdict);

// Looks `host` up and, when it has an address, writes the first one as a
// dotted quad into `address` and gives true; otherwise leaves `address` as
// it was and gives false.
bool ResolveHost(const AnsiString& host, AnsiString& address);
