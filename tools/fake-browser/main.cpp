// fake-browser: a stand-in web browser on the server side of the local DDE.
// It offers one service with the topic "WWW_GetWindowInfo" and answers a
// request for any item with the configured reply.
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "options.h"
#include "platform/dde/dde_rendezvous.h"
#include "platform/ddeml.h"
#include "stop_signals.h"

namespace {

// A connect to any other topic is refused in the callback.
constexpr const char* kTopic = "WWW_GetWindowInfo";

constexpr const char* kAbout =
    "A stand-in browser: offers the DDE service NAME with the topic\n"
    "\"WWW_GetWindowInfo\" and answers requests for any item. Prints \"ready\"\n"
    "once it accepts conversations; runs until SIGTERM or SIGINT, then\n"
    "removes its socket and exits 0.\n";
constexpr const char* kSystemNote =
    "The rendezvous directory is $XDG_RUNTIME_DIR/dde; without it (or when it is not\n"
    "your own directory closed to others), /run/user/<uid>/dde or ~/.dde.\n";

// The reply is built at the moment of answering, so a reply file edited while the program runs
// changes the next answer, and an unreadable one refuses it.
DdeAnswer AnswerNow(const Options& options) {
  std::optional<std::string> reply = CurrentReply(options);
  return reply ? DdeAnswer::Data(std::move(*reply)) : DdeAnswer::Refuse();
}

// A request put off by --delay-ms: its conversation and request id say where DdePostReply sends
// the answer once `due` has passed.
struct DelayedReply {
  std::chrono::steady_clock::time_point due;
  DdeConvHandle conv;
  std::uint32_t request_id;
};

// -1 when nothing is pending. Otherwise the wait until the earliest due time, rounded up so the
// wait cannot end just before it: 2.3 ms left gives 3, a time already past gives 0.
int MillisecondsUntilNext(const std::vector<DelayedReply>& delayed) {
  if (delayed.empty()) return -1;
  auto next = delayed.front().due;
  for (const DelayedReply& d : delayed) next = std::min(next, d.due);
  auto left = std::chrono::ceil<std::chrono::milliseconds>(next - std::chrono::steady_clock::now());
  return left.count() < 0 ? 0 : static_cast<int>(left.count());
}

// Posts and removes every reply that is due; the rest stay, in order, for a later turn of the
// loop.
void PostDueReplies(const Options& options, std::vector<DelayedReply>& delayed) {
  auto now = std::chrono::steady_clock::now();
  for (auto it = delayed.begin(); it != delayed.end();) {
    if (it->due > now) {
      ++it;
      continue;
    }
    DdePostReply(it->conv, it->request_id, AnswerNow(options));
    it = delayed.erase(it);
  }
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (std::optional<int> exit_code = TakeCommandLine(argc, argv, kAbout, kSystemNote, options))
    return *exit_code;
  // The mask returned here is given to every DdeServe call below.
  sigset_t wait_mask = InstallStopSignals();
  std::vector<DelayedReply> delayed;

  // Captures `options` and `delayed` by reference: requests are added to `delayed` here, and the
  // loop in main posts them.
  DdeCallback callback = [&](const DdeCallbackEvent& event) {
    switch (event.Type) {
      case XTYP_CONNECT:
        return DdeCompareNames(event.Topic, kTopic) == 0 ? DdeAnswer::Accept()
                                                         : DdeAnswer::Refuse();
      case XTYP_REQUEST:
        // --refuse wins over --hang, and --hang over --delay-ms.
        if (options.refuse) return DdeAnswer::Refuse();
        if (options.hang) return DdeAnswer::Later();
        // The request is answered Later now, and its reply posted by PostDueReplies once the delay
        // has passed.
        if (options.delay_ms > 0) {
          delayed.push_back(
              {std::chrono::steady_clock::now() + std::chrono::milliseconds(options.delay_ms),
               event.Conv, event.RequestId});
          return DdeAnswer::Later();
        }
        return AnswerNow(options);
      // A disconnect falls through to the Refuse below.
      case XTYP_DISCONNECT:
        break;
    }
    return DdeAnswer::Refuse();
  };

  DdeInstId inst = 0;
  if (DdeInitialize(&inst, callback, 0) != DMLERR_NO_ERROR) {
    std::fprintf(stderr, "fake-browser: cannot start a DDE instance\n");
    return 1;
  }
  DdeStringHandle service = DdeCreateStringHandle(inst, options.service.c_str(), CP_WINANSI);
  if (service == nullptr || !DdeNameService(inst, service, DNS_REGISTER)) {
    // The message depends on the last error: a rendezvous directory that is not ours and closed,
    // or any other cause.
    bool unsafe = DdeGetLastError(inst) == DMLERR_UNSAFE_RENDEZVOUS;
    std::fprintf(stderr, "fake-browser: cannot offer the service \"%s\": %s\n",
                 options.service.c_str(),
                 unsafe ? ("the rendezvous directory " + dde::RendezvousPath() +
                           " is not a directory of ours closed to everyone else")
                              .c_str()
                        : "the name is longer than 255 bytes or no socket could be made");
    DdeUninitialize(inst);
    return 1;
  }
  // "ready" is printed and flushed only after the service is registered, so whoever waits for it
  // can connect at once.
  std::puts("ready");
  std::fflush(stdout);

  // A failing DdeServe ends the program only when no stop was asked for and an error is recorded;
  // otherwise the loop checks stop_requested again.
  while (!stop_requested) {
    if (DdeServe(inst, MillisecondsUntilNext(delayed), &wait_mask) < 0 && !stop_requested &&
        DdeGetLastError(inst) != DMLERR_NO_ERROR) {
      std::fprintf(stderr, "fake-browser: serving failed\n");
      DdeUninitialize(inst);
      return 1;
    }
    // A put-off reply whose conversation ended is simply not sent.
    PostDueReplies(options, delayed);
  }
  DdeUninitialize(inst);
  return 0;
}
