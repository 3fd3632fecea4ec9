// korvalin-browser-host on Linux: the native messaging host, a server of
// our local DDE. A thread reads the extension's reports from stdin and
// keeps the latest reply; the main thread serves the DDE and answers each
// request from it at once, so a page change needs no wake-up of its own.
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "flag_answer.h"
#include "focus_record.h"
#include "host_command_line.h"
#include "host_input.h"
#include "host_usage.h"
#include "platform/dde/dde_rendezvous.h"
#include "platform/ddeml.h"
#include "service_name.h"
#include "standard_streams.h"
#include "stop_signals.h"
#include "system_proxy.h"

namespace {

// What the reading thread hands the serving one. It lives on the heap and
// is shared, since on a stop signal the reader is left blocked in read().
struct Shared {
  std::mutex lock;
  std::optional<PageAnswers> answers;
  int exit_code = 0;
  // This host's entry among the user's hosts; gone once the host stops
  // serving.
  std::unique_ptr<FocusRecord> focus;
};

// A stdin the browser (or whoever started the host) left non-blocking says
// EAGAIN when nothing has come yet: that is a wait, not an end.
long ReadStdin(char* buffer, std::size_t size) {
  for (;;) {
    ssize_t got = read(STDIN_FILENO, buffer, size);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd input = {STDIN_FILENO, POLLIN, 0};
      if (poll(&input, 1, -1) >= 0 || errno == EINTR) continue;
    }
    return static_cast<long>(got);
  }
}

// Reads stdin to its end, then stops the server: the stop signal, sent to
// the serving thread, ends its wait, or the next one if it is not waiting.
void ReadUntilEnd(std::shared_ptr<Shared> shared, pthread_t server) {
  InputEnd end = ReadReports(
      ReadStdin,
      [&](const std::optional<PageAnswers>& answers) {
        std::lock_guard<std::mutex> hold(shared->lock);
        shared->answers = answers;
      },
      [] {
        std::fprintf(stderr,
                     "korvalin-browser-host: a message that is not a page report; the page is "
                     "cleared until the next\n");
      },
      [&](std::int64_t focused_at) {
        std::lock_guard<std::mutex> hold(shared->lock);
        if (shared->focus) shared->focus->Reported(focused_at);
      },
      BrowserSystemProxy);
  {
    std::lock_guard<std::mutex> hold(shared->lock);
    shared->exit_code = ExitCodeFor(end, std::strerror(errno));
  }
  pthread_kill(server, SIGTERM);
}

DdeAnswer Answer(const DdeCallbackEvent& event, Shared& shared) {
  switch (event.Type) {
    case XTYP_CONNECT:
      return DdeCompareNames(event.Topic, kPageQueryTopic) == 0 ? DdeAnswer::Accept()
                                                                : DdeAnswer::Refuse();
    case XTYP_REQUEST: {
      const bool page = DdeCompareNames(event.Item, kMostRecentWindowItem) == 0;
      const bool address = DdeCompareNames(event.Item, kPageAddressItem) == 0;
      if (!(page || address) || event.Format != CF_TEXT) return DdeAnswer::Refuse();
      std::lock_guard<std::mutex> hold(shared.lock);
      // Another browser's window had the focus since ours: it answers.
      bool in_front = !shared.focus || shared.focus->InFront();
      if (!shared.answers || !in_front) return DdeAnswer::Refuse();
      return DdeAnswer::Data(page ? shared.answers->reply : shared.answers->address);
    }
    case XTYP_DISCONNECT:
      break;
  }
  return DdeAnswer::Refuse();
}

}  // namespace

int main(int argc, char** argv) {
  const auto command_line = ReadHostCommandLine(flags::Arguments(argc, argv));
  if (std::optional<int> exit_code =
          flags::Respond("korvalin-browser-host", command_line, kHostUsage))
    return *exit_code;
  const std::string service = command_line.options.service;
  if (std::optional<std::string> problem = TakeStandardStreams()) {
    std::fprintf(stderr, "korvalin-browser-host: %s\n", problem->c_str());
    return 1;
  }

  sigset_t wait_mask = InstallStopSignals();
  auto shared = std::make_shared<Shared>();
  DdeInstId inst = 0;
  if (DdeInitialize(
          &inst, [&](const DdeCallbackEvent& event) { return Answer(event, *shared); }, 0) !=
      DMLERR_NO_ERROR) {
    std::fprintf(stderr, "korvalin-browser-host: cannot start a DDE instance\n");
    return 1;
  }
  DdeStringHandle name = DdeCreateStringHandle(inst, service.c_str(), CP_WINANSI);
  if (name == nullptr || !DdeNameService(inst, name, DNS_REGISTER)) {
    // A refused directory is named with what is there and whose it is.
    const std::string dir = dde::RendezvousPath();
    const std::string refusal = dde::RendezvousRefusal(dir);
    std::fprintf(stderr, "korvalin-browser-host: cannot offer the service \"%s\"%s%s\n",
                 service.c_str(), refusal.empty() ? " in " : ": ",
                 (refusal.empty() ? dir : refusal).c_str());
    DdeUninitialize(inst);
    return 1;
  }

  shared->focus = std::make_unique<FocusRecord>(dde::RendezvousPath());

  // Made after the stop signals are blocked, so only the serving thread
  // ever takes them.
  std::thread(ReadUntilEnd, shared, pthread_self()).detach();
  while (!stop_requested) {
    if (DdeServe(inst, -1, &wait_mask) < 0 && !stop_requested &&
        DdeGetLastError(inst) != DMLERR_NO_ERROR) {
      std::fprintf(stderr, "korvalin-browser-host: serving failed\n");
      DdeUninitialize(inst);
      return 1;
    }
  }
  // The service goes before the host does: its socket and names file, and
  // its focus entry.
  DdeUninitialize(inst);
  std::lock_guard<std::mutex> hold(shared->lock);
  shared->focus.reset();
  return shared->exit_code;
}
