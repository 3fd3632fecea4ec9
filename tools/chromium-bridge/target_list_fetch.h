// Fetches the target list of a browser's DevTools endpoint on loopback
// (GET http://127.0.0.1:PORT/json/list) without blocking, so the bridge
// goes on serving its DDE conversations while the browser answers.
#pragma once

#include <curl/curl.h>

#include <optional>
#include <string>

namespace bridge {

// A target list is a few KiB per tab; a larger body is not the endpoint's.
constexpr std::size_t kMaxListBytes = 8u << 20;

class TargetListFetch {
 public:
  TargetListFetch();
  ~TargetListFetch();
  TargetListFetch(const TargetListFetch&) = delete;
  TargetListFetch& operator=(const TargetListFetch&) = delete;

  // True from Start until Pump reports the end of the fetch.
  bool Busy() const { return easy_ != nullptr; }

  // Begins fetching from 127.0.0.1:port, connect and answer within
  // `timeout_ms` in all; false when curl cannot set it up.
  bool Start(unsigned port, long timeout_ms);

  // Drives the fetch, waiting at most `wait_ms` for the browser. Gives
  // nothing while it goes on; once it has ended, the outcome: the body of a
  // 200 answer, or nothing for every failure (refused, slow, another
  // status, too large).
  struct Outcome {
    std::optional<std::string> body;
  };
  std::optional<Outcome> Pump(int wait_ms);

 private:
  static size_t Collect(char* data, size_t size, size_t count, void* fetch);
  void Finish();

  CURLM* multi_;
  CURL* easy_ = nullptr;
  std::string body_;
  bool too_large_ = false;
};

}  // namespace bridge
