// A server instance of the local DDE on a thread of the test, for tests
// that need to see or steer what the server side does.
#pragma once

#include <atomic>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "platform/ddeml.h"

class DdeTestServer {
 public:
  // Offers `services` and answers with `callback`, which runs on the
  // server's thread. `tick`, when given, runs on that thread after every round of
  // serving.
  DdeTestServer(std::vector<std::string> services, DdeCallback callback,
                std::function<void(DdeInstId)> tick = {}) {
    std::promise<bool> ready;
    std::future<bool> started = ready.get_future();
    thread_ = std::thread([this, services, callback, tick, &ready] {
      DdeInstId inst = 0;
      bool ok = DdeInitialize(&inst, callback, 0) == DMLERR_NO_ERROR;
      for (const std::string& name : services) {
        DdeStringHandle handle = DdeCreateStringHandle(inst, name.c_str(), CP_WINANSI);
        ok = ok && DdeNameService(inst, handle, DNS_REGISTER);
      }
      ready.set_value(ok);
      while (ok && !stop_) {
        DdeServe(inst, 10);
        if (tick) tick(inst);
      }
      DdeUninitialize(inst);
    });
    ok_ = started.get();
  }

  ~DdeTestServer() {
    stop_ = true;
    thread_.join();
  }
  DdeTestServer(const DdeTestServer&) = delete;
  DdeTestServer& operator=(const DdeTestServer&) = delete;

  // True when every service was registered.
  bool Ok() const { return ok_; }

 private:
  std::atomic<bool> stop_{false};
  bool ok_ = false;
  std::thread thread_;
};
