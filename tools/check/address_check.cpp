/*
 * Reports which address the window's verdict is about. CheckAddress asks the browser whose reply
 * the tick kept for the host's page-address note, over DDE, with a short timeout and with starting
 * any program refused. When the note comes from the browser, it also looks the host up and
 * compares the window's region verdicts for both addresses. AddressCheckText and AddressCheckBrief
 * turn the resulting AddressCheck into a report and a short phrase; both give "" when no browser
 * was asked.
 */
#include "address_check.h"

#include <cstring>
#include <memory>

#include "platform/ddeman.h"
#include "shown_text.h"

namespace {

// Hears nothing and lets no program start: the browser answered the tick
// a moment ago, and the check starts nothing unasked.
class NoStart : public TDdeClientTrace {
 public:
  // Installs itself as the DDE client trace for its lifetime and removes it on destruction.
  // Copying is deleted so that no copy clears the trace twice.
  NoStart() { SetDdeClientTrace(this); }
  ~NoStart() override { SetDdeClientTrace(nullptr); }
  NoStart(const NoStart&) = delete;
  NoStart& operator=(const NoStart&) = delete;
  void Connected(TDdeOutcome) override {}
  bool MayStart(const AnsiString&) override { return false; }
  void StartAttempted(const AnsiString&, unsigned) override {}
  void Requested(TDdeOutcome) override {}
};

// The host answers at once when it answers at all.
constexpr unsigned kNoteTimeoutMs = 2000;

// `quiet` outlives the whole conversation, so no program can start during it. No answer gives
// nullopt; otherwise the text up to its first NUL.
std::optional<std::string> AskNote(const AnsiString& service) {
  NoStart quiet;
  TDdeClientConv conversation(nullptr);
  conversation.RequestTimeoutMs = kNoteTimeoutMs;
  conversation.SetLink(service, kPageTopic);
  std::unique_ptr<char[]> text = conversation.RequestData(kPageAddressItem);
  conversation.CloseLink();
  if (!text) return std::nullopt;
  return std::string(text.get(), std::strlen(text.get()));
}

struct ReasonText {
  const char* reason;
  const char* brief;
};
// Short words for --watch; a reason not in this table is shown as it stands.
constexpr ReasonText kReasons[] = {
    {address_reason::kProxy, "a proxy"},
    {address_reason::kIpv6, "IPv6"},
    {address_reason::kCache, "the cache"},
    {address_reason::kNoAddress, "no address known"},
};

std::string Brief(const std::string& reason) {
  for (const ReasonText& entry : kReasons)
    if (reason == entry.reason) return entry.brief;
  return reason;
}

}  // namespace

AddressCheck CheckAddress(const TickReport& tick, TForm1Core& window) {
  AddressCheck check;
  // A negative `chosen` means no reply was kept, so `asked` stays false and both texts are empty.
  if (tick.chosen < 0) return check;
  check.asked = true;
  const AskedBrowser& kept = tick.browsers[static_cast<std::size_t>(tick.chosen)];
  const std::optional<std::string> text = AskNote(kept.service);
  // Text that cannot be read as a note leaves `note` empty, the same case as a browser over DDE.
  if (text) check.note = ReadPageAddressNote(*text);
  if (!check.note) return check;
  // The note answers a later reply than the one the tick judged, so no verdict is compared.
  if (check.note->reply != tick.chosen_reply) {
    check.changed = true;
    return check;
  }
  // Korvalin's own lookup of the name is only worth telling beside the
  // browser's address; where the note says the name was given, the tick
  // has just looked it up.
  if (!check.note->from_browser || check.note->host.empty()) return check;
  // `resolved` is set only from here on, so it stays empty when the note is not the browser's or
  // has no host.
  check.browser_inside = window.IsRegionAddress(check.note->address);
  AnsiString address;
  check.resolved = ResolveHost(check.note->host, address);
  // The lookup fields are filled only when the lookup succeeded.
  if (*check.resolved) {
    check.lookup_address = address;
    check.lookup_inside = window.IsRegionAddress(address);
  }
  return check;
}

std::string AddressCheckText(const TickReport& tick, const AddressCheck& check,
                             const ReportStyle& style) {
  if (!check.asked) return "";
  std::string text = "Which address the verdict is about:\n";
  const AskedBrowser& kept = tick.browsers[static_cast<std::size_t>(tick.chosen)];
  // No note means the kept browser answers over DDE, with the page's address only.
  if (!check.note)
    return text + "  Korvalin's own lookup of the page host " + Quoted(tick.host) + ": " +
           Quoted(kept.service) +
           " answers as a browser over DDE does, with the page's address alone, not the "
           "address it reached (the DDE browsers' rule)\n";
  const PageAddressNote& note = *check.note;
  if (check.changed)
    return text +
           "  the page changed while it was asked; run korvalin-check again to see which "
           "address\n";
  const std::string name = Quoted(note.host);
  if (note.from_browser) {
    text += "  the browser's own connection to " + name + ": " + note.why + "\n";
  } else {
    text +=
        "  Korvalin's own lookup of " + name + ", not the browser's connection: " + note.why + "\n";
  }
  // Same guard as in CheckAddress, where `resolved` was left empty.
  if (!note.from_browser || note.host.empty()) return text;
  text += "  Korvalin's own lookup of " + name + ": ";
  // != true covers both a failed lookup and one never made.
  if (check.resolved != true) return text + "no address\n";
  text += check.lookup_address + "  " + VerdictText(check.lookup_inside, style) + "\n";
  // The browser's verdict is added only when the two differ.
  if (check.lookup_inside != check.browser_inside)
    text += "  the two verdicts differ: the window shows the one for the browser's address, " +
            note.address + "  " + VerdictText(check.browser_inside, style) + "\n";
  return text;
}

// The checks follow AddressCheckText's order, so the brief and the full text agree.
std::string AddressCheckBrief(const AddressCheck& check) {
  if (!check.asked) return "";
  if (!check.note) return "own lookup: a browser over DDE";
  if (check.changed) return "the page changed";
  if (check.note->from_browser) return "the browser's address";
  return "own lookup: " + Brief(check.note->reason);
}
