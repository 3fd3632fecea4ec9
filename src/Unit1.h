// The status window and the routines of the region table, the browser list,
// the page query and host resolution.
#pragma once

#include <memory>

#include "platform/classes.h"
#include "platform/forms.h"
#include "platform/indexed_array.h"
#include "platform/sysutils.h"

class TForm1 : public TForm {
 public:
  // Components of the form resource.
  TLabel* Label1 = nullptr;
  TTimer* Timer1 = nullptr;
  TLabel* Label2 = nullptr;

  void FormCreate(TObject* Sender);
  void FormShow(TObject* Sender);
  void Timer1Timer(TObject* Sender);

  // DDE service names of the browsers to ask; null until LoadBrowserList.
  std::unique_ptr<TStringList> BrowserList;
  // The region table: block i is the half-open range
  // [RangeStart[i], RangeEnd[i]) of address values.
  IndexedArray<Extended, 1, 50> RangeStart;
  IndexedArray<Extended, 1, 50> RangeEnd;
  int RangeCount = 0;
  // The octet cells, written only by ParseOctets.
  IndexedArray<int, 1, 4> Octets;

  explicit TForm1(TComponent* Owner);

  void ParseOctets(const AnsiString& text);
  // Octets[1] * 2^24 + Octets[2] * 2^16 + Octets[3] * 2^8 + Octets[4].
  Extended AddressValue() const;
  void LoadRegionTable();
  bool IsRegionAddress(const AnsiString& address);
  void LoadBrowserList();
};

extern TForm1* Form1;

// The form resource of TForm1.
extern const TFormResource Form1Resource;

// The window information text of the browser offering `service`: its reply
// to "WWW_GetWindowInfo", up to the first NUL; empty on any failure.
AnsiString QueryBrowserPage(const AnsiString& service);

// Characters 9 to 263 of `text` up to the first "/" among them; empty when
// there is none.
AnsiString PageHost(const AnsiString& text);

// Looks `host` up and, when it has an address, writes the first one as a
// dotted quad into `address` and gives true; otherwise leaves `address` as
// it was and gives false.
bool ResolveHost(const AnsiString& host, AnsiString& address);
