// korvalin-chromium: lets a running Chromium-based browser answer Korvalin's
// page query. Its name is its DDE service name, so a "browsers.txt" line
// "korvalin-chromium" makes Korvalin start it on demand.
#include <curl/curl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "flag_answer.h"
#include "options.h"
#include "page_server.h"
#include "platform/dde/dde_rendezvous.h"
#include "single_instance.h"
#include "stop_signals.h"

namespace {

// curl's global state, for the life of main.
struct CurlGlobal {
  // Plain HTTP only: no TLS back-end needs setting up.
  CurlGlobal() : ok(curl_global_init(CURL_GLOBAL_NOTHING) == CURLE_OK) {}
  ~CurlGlobal() {
    if (ok) curl_global_cleanup();
  }
  bool ok;
};

}  // namespace

int main(int argc, char** argv) {
  // Taken first: once the process that started us ends, our parent is
  // whoever adopts us.
  pid_t parent = getppid();
  flags::CommandLine<bridge::Run> command_line =
      bridge::ParseCommandLine(flags::Arguments(argc, argv));
  if (std::optional<int> exit_code =
          flags::Respond("korvalin-chromium", command_line, bridge::kUsage))
    return *exit_code;
  bridge::Options& options = command_line.options.options;
  if (command_line.options.started_by_page_query) options.starter = parent;

  std::string rendezvous = dde::RendezvousPath();
  if (!dde::PrepareRendezvous(rendezvous)) {
    std::fprintf(stderr,
                 "korvalin-chromium: the rendezvous directory %s is not a directory of ours "
                 "closed to everyone else\n",
                 rendezvous.c_str());
    return 1;
  }
  bridge::SingleInstance instance(rendezvous, bridge::kServiceName);
  // Korvalin may start a second bridge while the first is still setting up
  // or just ending: that one leaves quietly, and the next tick finds the
  // first (or starts a fresh one).
  if (instance.state() == bridge::SingleInstance::State::kAnotherRuns) return 0;
  if (instance.state() == bridge::SingleInstance::State::kFailed) {
    std::fprintf(stderr, "korvalin-chromium: cannot take the lock in %s\n", rendezvous.c_str());
    return 1;
  }

  sigset_t wait_mask = InstallStopSignals();
  CurlGlobal curl;
  if (!curl.ok) {
    std::fprintf(stderr, "korvalin-chromium: cannot set up the HTTP client\n");
    return 1;
  }
  bridge::PageServer server(options);
  if (!server.Start()) return 1;
  return server.Run(wait_mask, stop_requested);
}
