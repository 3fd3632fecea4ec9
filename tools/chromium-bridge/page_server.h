// The bridge's DDE server: offers the service "korvalin-chromium" with the
// topic "WWW_GetWindowInfo" and answers each request for the most recently
// active window from the browser's DevTools target list.
#pragma once

#include <signal.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "options.h"
#include "platform/ddeml.h"
#include "target_list_fetch.h"

namespace bridge {

class PageServer {
 public:
  explicit PageServer(Options options);
  ~PageServer();
  PageServer(const PageServer&) = delete;
  PageServer& operator=(const PageServer&) = delete;

  // Offers the service; false, with a word on stderr, when it cannot.
  bool Start();

  // Serves until no request has come for the idle time, the starter has
  // ended, or `stop` is set by a signal (kept blocked outside the wait, see
  // DdeServe). Gives the exit code.
  int Run(const sigset_t& wait_mask, const volatile sig_atomic_t& stop);

 private:
  using Clock = std::chrono::steady_clock;

  struct WaitingRequest {
    DdeConvHandle conv;
    std::uint32_t id;
  };

  DdeAnswer OnEvent(const DdeCallbackEvent& event);
  // Begins a fetch for the waiting requests, or refuses them when no
  // browser can be found.
  void FetchForWaiting();
  // Fetches from the next candidate port in the time left, or refuses the
  // waiting requests when none is left.
  void FetchFromNextPort();
  void OnFetchEnded(const TargetListFetch::Outcome& outcome);
  // Answers every waiting request alike: the text, or a refusal.
  void AnswerWaiting(const std::optional<std::string>& reply);
  int MillisecondsUntilIdle() const;
  bool StarterEnded() const;

  Options options_;
  DdeInstId inst_ = 0;
  TargetListFetch fetch_;
  std::vector<WaitingRequest> waiting_;
  // The ports still to try for the waiting requests, and when they must
  // have their answer.
  std::vector<unsigned> ports_left_;
  Clock::time_point answer_by_;
  Clock::time_point last_request_;
};

}  // namespace bridge
