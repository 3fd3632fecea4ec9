#include "tick_check.h"

#include "platform/ascii.h"
#include "platform/ddeman.h"
#include "platform/error_box_text.h"
#include "platform/winexec.h"
#include "shown_text.h"

namespace {

struct StepOutcome {
  TDdeOutcome step;
  BrowserOutcome browser;
};

// What a failed connect or request says of the browser.
constexpr StepOutcome kStepOutcomes[] = {
    {TDdeOutcome::kNoServer, BrowserOutcome::kNoServer},
    {TDdeOutcome::kUnsafeRendezvous, BrowserOutcome::kUnsafeRendezvous},
    {TDdeOutcome::kNameTooLong, BrowserOutcome::kNameTooLong},
    {TDdeOutcome::kRefused, BrowserOutcome::kRefused},
    {TDdeOutcome::kTimedOut, BrowserOutcome::kTimedOut},
    {TDdeOutcome::kEnded, BrowserOutcome::kEnded},
};

BrowserOutcome FromFailure(TDdeOutcome outcome) {
  for (const StepOutcome& entry : kStepOutcomes)
    if (entry.step == outcome) return entry.browser;
  return BrowserOutcome::kOther;
}

// Hears both the DDE client's steps and the tick's, and puts them together
// browser by browser.
class TickRecorder : public TTickView, public TDdeClientTrace {
 public:
  TickRecorder(TickReport& report, bool start_programs)
      : report_(report), start_programs_(start_programs) {
    SetDdeClientTrace(this);
  }
  ~TickRecorder() override { SetDdeClientTrace(nullptr); }
  TickRecorder(const TickRecorder&) = delete;
  TickRecorder& operator=(const TickRecorder&) = delete;

  void Connected(TDdeOutcome outcome) override { connect_ = outcome; }
  bool MayStart(const AnsiString& command) override {
    if (!start_programs_)
      start_ = StartAttempt{command, 0, /*held_back=*/true, WinExecFindsNothing(command.c_str())};
    return start_programs_;
  }
  void StartAttempted(const AnsiString& command, unsigned result) override {
    start_ = StartAttempt{command, result};
  }
  void Requested(TDdeOutcome outcome) override { request_ = outcome; }

  void BrowserAsked(int index, const AnsiString& service, const AnsiString& reply) override {
    AskedBrowser asked;
    asked.index = index;
    asked.service = service;
    asked.reply = reply;
    asked.start = start_;
    if (request_ == TDdeOutcome::kDone)
      asked.outcome = reply.empty() ? BrowserOutcome::kNothing : BrowserOutcome::kAnswered;
    else if (request_)
      asked.outcome = FromFailure(*request_);
    else if (connect_)
      asked.outcome = FromFailure(*connect_);
    if (asked.outcome == BrowserOutcome::kUnsafeRendezvous) asked.refusal = DdeRendezvousRefusal();
    if (!reply.empty()) report_.chosen = static_cast<int>(report_.browsers.size());
    report_.browsers.push_back(std::move(asked));
    connect_.reset();
    request_.reset();
    start_.reset();
  }
  void HostTaken(const AnsiString& chosen_reply, const AnsiString& host) override {
    report_.chosen_reply = chosen_reply;
    report_.host = host;
  }
  void HostResolved(bool resolved, const AnsiString& address) override {
    report_.resolved = resolved;
    report_.address = address;
  }

  void ShowNothing() override {
    report_.shows_nothing = true;
    report_.label1.clear();
    report_.label2.clear();
  }
  void ShowAddress(const AnsiString& address) override { report_.label1 = address; }
  void ShowVerdict(TColor colour, const AnsiString& caption) override {
    report_.colour = colour;
    report_.label2 = caption;
  }

 private:
  TickReport& report_;
  const bool start_programs_;
  std::optional<TDdeOutcome> connect_;
  std::optional<TDdeOutcome> request_;
  std::optional<StartAttempt> start_;
};

using ascii::Lower;
using ascii::StartsWith;

}  // namespace

TickReport RunTick(TForm1Core& window, bool start_programs) {
  TickReport report;
  report.list_missing = window.BrowserList == nullptr;
  {
    TickRecorder recorder(report, start_programs);
    try {
      window.PollTick(recorder);
    } catch (const std::exception& error) {
      auto* own = dynamic_cast<const Exception*>(&error);
      report.error = ErrorBoxText(own ? own->Message() : AnsiString(error.what()));
    }
  }
  if (!report.chosen_reply.empty())
    report.host_notes = HostNotes(report.chosen_reply, report.host, report.resolved);
  return report;
}

std::vector<HostNote> HostNotes(const AnsiString& chosen_reply, const AnsiString& host,
                                std::optional<bool> resolved) {
  std::vector<HostNote> notes;
  // The scheme is not read: the host is simply taken from the 9th
  // character, which is right for "http:// alone.
  const AnsiString start = Lower(chosen_reply.substr(0, 9));
  if (StartsWith(start, "\"https://"))
    notes.push_back({HostProblem::kHttps,
                     "an https page: the host is read from the 9th character on, which is the "
                     "second \"/\" of https://, so it is empty"});
  else if (!StartsWith(start, "\"http://"))
    notes.push_back({HostProblem::kNotHttp,
                     "the reply does not begin with a quote and http://: the host is read from "
                     "its 9th character on all the same"});
  // The host is characters 9 to 263 up to the first "/": empty when none
  // is there, and when the 9th is one itself ("chrome://x/", "file:///x").
  if (host.empty() && !StartsWith(start, "\"https://")) {
    if (chosen_reply.size() >= 9 && chosen_reply[8] == '/')
      notes.push_back({HostProblem::kSlashFirst,
                       "the reply's 9th character, where the host begins, is a \"/\", so the "
                       "host is empty"});
    else
      notes.push_back({HostProblem::kNoSlash,
                       "no \"/\" among characters 9 to 263 of the reply, so the host is empty"});
  }
  if (host.find(':') != AnsiString::npos)
    notes.push_back(
        {HostProblem::kPort,
         "the host holds a \":\" (a port): it is looked up as it stands, " + Quoted(host)});
  if (host.find('@') != AnsiString::npos)
    notes.push_back(
        {HostProblem::kUserPart,
         "the host holds an \"@\" (a user part): it is looked up as it stands, " + Quoted(host)});
  if (resolved == false)
    notes.push_back({HostProblem::kUnresolved,
                     "the host " + Quoted(host) +
                         " has no address, so no verdict is formed and the window stays empty"});
  return notes;
}
