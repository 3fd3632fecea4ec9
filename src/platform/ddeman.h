// The DDE client component TDdeClientConv and the process-wide DDE manager
// TDdeMgr, on top of ddeml.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "platform/classes.h"
#include "platform/ddeml.h"
#include "platform/sysutils.h"

// The process-wide DDE instance: made during static initialisation, so it
// exists before main runs, and ended at exit. It is a plain client: it
// serves nothing.
class TDdeMgr {
 public:
  TDdeMgr();
  ~TDdeMgr();
  TDdeMgr(const TDdeMgr&) = delete;
  TDdeMgr& operator=(const TDdeMgr&) = delete;

  DdeInstId InstId() const { return inst_; }

 private:
  DdeInstId inst_ = 0;
};

// The one manager of the process.
TDdeMgr& DdeMgr();

enum TDataMode { ddeAutomatic, ddeManual };

// What a step of a conversation came to, as far as the DDE management
// library tells it.
enum class TDdeOutcome {
  kDone,              // connected, or the request gave data
  kNoServer,          // no server took the connect
  kUnsafeRendezvous,  // the meeting place of servers failed its checks
  kNameTooLong,       // "service topic" does not fit the start attempt's buffer
  kRefused,           // the server refused the request
  kTimedOut,          // no answer within the time-out
  kEnded,             // the server ended the conversation
  kOther,             // anything else the library reports
};

// Told what each step of every conversation came to: for a tool that
// explains a poll tick. The component does the same with or without one,
// but for the start attempt, which a trace may hold back; the program sets
// none.
class TDdeClientTrace {
 public:
  virtual ~TDdeClientTrace() = default;
  // A connect for the stored names (made twice when a start attempt ran).
  virtual void Connected(TDdeOutcome outcome) = 0;
  // Whether the start attempt may run `command`. When not, nothing is run
  // and the connect fails as a start that found nothing to run does; the
  // trace is told no result. For a tool that must change nothing.
  virtual bool MayStart(const AnsiString& command) {
    (void)command;
    return true;
  }
  // The start attempt's command line and WinExec's result.
  virtual void StartAttempted(const AnsiString& command, unsigned result) = 0;
  // The request of an open conversation.
  virtual void Requested(TDdeOutcome outcome) = 0;
};

// Why the meeting place of servers failed its checks, for a person: the
// directory, what is there and whose it is. Empty where it passes them, and
// on a system whose DDE has no such place.
AnsiString DdeRendezvousRefusal();

// The service names that servers of this user offer now, as far as the
// system tells, for a tool that tells a person what is offered (the
// program asks nothing of it). On Linux: every name the servers publish
// beside their sockets. On Windows: the names that a connect for any name
// and topic finds (servers need not answer one), and those of `candidates`
// that a server takes a connect for (topic WWW_GetWindowInfo); each such
// connect is closed at once.
std::vector<AnsiString> DdeOfferedServices(const std::vector<AnsiString>& candidates = {});

// Sets the trace that every TDdeClientConv of the process reports to; null
// for none. The trace is called on the thread of the conversation.
void SetDdeClientTrace(TDdeClientTrace* trace);

// A client conversation with one service and topic.
//
// Names end at their first NUL byte, as the platform's C strings do. A link
// whose command line "service topic" does not fit the 256-byte buffer of
// the start attempt (a service name over 237 characters with the topic
// "WWW_GetWindowInfo") fails at once: no connect, no start attempt.
//
// Nothing here raises an error but EOutOfMemory.
class TDdeClientConv : public TObject {
 public:
  static constexpr unsigned kDefaultRequestTimeoutMs = 10000;
  static constexpr std::size_t kCommandLineBuffer = 256;

  // The component has no owner: whoever makes it frees it.
  explicit TDdeClientConv(std::nullptr_t Owner);
  ~TDdeClientConv() override;  // closes the link

  // Published settings, at their defaults.
  TDataMode ConnectMode = ddeAutomatic;
  bool FormatChars = false;       // only acts on advise links, which do not exist here
  AnsiString ServiceApplication;  // the start attempt's command instead of "service topic"
  TNotifyEvent OnOpen;
  TNotifyEvent OnClose;

  // How long a request waits for its answer.
  unsigned RequestTimeoutMs = kDefaultRequestTimeoutMs;

  const AnsiString& DdeService() const { return service_; }
  const AnsiString& DdeTopic() const { return topic_; }
  // The open conversation, or null.
  DdeConvHandle Conv() const { return conv_; }

  // Closes any link, stores the names and, with ddeAutomatic, opens the
  // conversation at once; when that fails the names are cleared again.
  // Gives whether the link stands.
  bool SetLink(const AnsiString& Service, const AnsiString& Topic);

  // Opens the conversation with the stored names. When no server answers
  // and the service name is not empty, starts the command line with
  // WinExec (minimised, not activated) and, when that reports success,
  // connects once more at once without waiting for the program.
  bool OpenLink();

  // Ends the conversation, if one is open, and frees the names' handles.
  void CloseLink();

  // Requests `Item` synchronously in the format the conversation names (else
  // CF_TEXT) with RequestTimeoutMs. Gives a new buffer with the N reply bytes
  // followed by one NUL, or null: no conversation, refusal, no answer in
  // time, or no data. Raises EOutOfMemory when the buffer cannot be made.
  std::unique_ptr<char[]> RequestData(const AnsiString& Item);

 private:
  bool Connect();
  void FreeNames();

  AnsiString service_;
  AnsiString topic_;
  DdeStringHandle service_handle_ = nullptr;
  DdeStringHandle topic_handle_ = nullptr;
  DdeConvHandle conv_ = nullptr;
  unsigned format_ = CF_TEXT;
};
