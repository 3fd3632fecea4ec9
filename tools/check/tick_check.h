// One poll tick, told step by step: what each listed browser did, the
// reply the tick keeps, its page host, why it has no verdict, and what the
// window shows. The tick is the window's own, through its view.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Unit1_core.h"
#include "browser_chain.h"

enum class BrowserOutcome {
  kAnswered,          // a server gave a reply
  kNothing,           // a server gave an empty reply
  kRefused,           // a server took the connect and refused the request
  kTimedOut,          // a server took the connect and did not answer in time
  kEnded,             // a server ended the conversation before it answered
  kNoServer,          // no server offered the name
  kUnsafeRendezvous,  // the meeting place of the servers is not safe to use
  kNameTooLong,       // the DDE client refuses the name
  kOther,             // the DDE library failed otherwise
};

struct StartAttempt {
  AnsiString command;
  unsigned result = 0;  // WinExec's: 32 or more when the program started
  // Not run: the check starts nothing unless told to.
  bool held_back = false;
  // Held back, and there is no program to run for the command anyway.
  bool finds_nothing = false;
};

struct AskedBrowser {
  int index = 0;  // in the browser list, from 0
  AnsiString service;
  BrowserOutcome outcome = BrowserOutcome::kOther;
  std::optional<StartAttempt> start;
  AnsiString reply;  // as the page query gives it
  // With kUnsafeRendezvous: the directory, what is there and whose it is.
  std::string refusal;
  // For one of the extension's names that nobody offers: the missing link.
  std::optional<ChainFinding> chain;
  // For a name nobody offers: a name close to it that a server offers now.
  std::optional<std::string> near_name;
};

// Why a kept reply gets no verdict, or what its host will meet.
enum class HostProblem {
  kHttps,       // an https page: the host is empty
  kNotHttp,     // not an "http:// address: the host is cut at the wrong place
  kNoSlash,     // no "/" in characters 9 to 263: the host is empty
  kSlashFirst,  // character 9, where the host begins, is a "/": the host is empty
  kPort,        // a ":" in the host (a port): looked up with it
  kUserPart,    // an "@" in the host: looked up with it
  kUnresolved,  // the host does not resolve: the window stays empty
};

struct HostNote {
  HostProblem kind;
  std::string text;  // in UTF-8
};

struct TickReport {
  // The window has no browser list when its range file failed to load.
  bool list_missing = false;
  std::vector<AskedBrowser> browsers;
  int chosen = -1;  // the browser whose reply the tick keeps; -1 for none
  AnsiString chosen_reply;
  AnsiString host;
  std::optional<bool> resolved;  // set when the tick looked the host up
  AnsiString address;
  std::vector<HostNote> host_notes;
  // What the window shows: its two labels and Label2's colour.
  bool shows_nothing = false;
  AnsiString label1;
  AnsiString label2;
  std::optional<TColor> colour;
  // An error that left the tick: the error box's text.
  std::optional<AnsiString> error;

  bool ShowsVerdict() const { return !error && !shows_nothing && colour.has_value(); }
};

// Runs one tick of `window` as its timer would, and tells it. The start
// attempts the window would make run only with `start_programs`; else each
// is told as held back.
TickReport RunTick(TForm1Core& window, bool start_programs = false);

// What the page host of a kept reply will meet; `resolved` is the lookup's
// result, if one was made.
std::vector<HostNote> HostNotes(const AnsiString& chosen_reply, const AnsiString& host,
                                std::optional<bool> resolved);
