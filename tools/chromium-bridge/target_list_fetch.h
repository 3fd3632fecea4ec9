// Fetches the target list of a browser's DevTools endpoint on loopback
// (GET http://127.0.0.1:PORT/json/list) without blocking, so the bridge
// goes on serving its DDE conversations while the browser answers.
#pragma once

#include <curl/curl.h>

#include <optional>
#include <string>

#include "json_nesting.h"

namespace bridge {

// A target list is a few KiB per tab, an array of flat objects; a larger
// or deeper body is not the endpoint's.
constexpr std::size_t kMaxListBytes = 8u << 20;
constexpr std::size_t kMaxListDepth = 32;

class TargetListFetch {
 public:
  TargetListFetch();
  ~TargetListFetch();
  TargetListFetch(const TargetListFetch&) = delete;
  TargetListFetch& operator=(const TargetListFetch&) = delete;

  // True from Start until Pump reports the end of the fetch.
  bool Busy() const { return easy_ != nullptr; }

  // Begins fetching from 127.0.0.1:port, connect and answer within
  // `timeout_ms` in all; false when curl cannot set it up. The request goes
  // out only once the socket that took the connection is known to be our
  // own user's: a port file outlives its browser, and anyone may bind the
  // port it names after that.
  bool Start(unsigned port, long timeout_ms);

  // Drives the fetch, waiting at most `wait_ms` for the browser. Gives
  // nothing while it goes on; once it has ended, the outcome: the body of a
  // 200 answer, or nothing for every failure (refused, another user's
  // endpoint, slow, another status, too large, nested too deep).
  struct Outcome {
    std::optional<std::string> body;
  };
  std::optional<Outcome> Pump(int wait_ms);

 private:
  static size_t Collect(char* data, size_t size, size_t count, void* fetch);
  static int CheckPeer(void* fetch, char* peer_ip, char* local_ip, int peer_port, int local_port);
  void Finish();

  CURLM* multi_;
  CURL* easy_ = nullptr;
  std::string body_;
  JsonNesting nesting_{kMaxListDepth};
  bool unfit_body_ = false;  // too large or too deep: ended early
};

}  // namespace bridge
