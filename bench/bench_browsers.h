// Stand-in browsers and the files of the program for the benchmarks.
#pragma once

#include <memory>
#include <string>
#include <vector>

class FakeBrowserProcess;

// The page a live browser shows: its host resolves, in the private network
// namespace, to 192.168.1.20, which lies in the last block of
// RegionFileOf50Blocks().
extern const char kBenchPage[];
// The service of the live browser, and names no server offers and no
// program on PATH carries.
extern const char kLiveService[];
std::string AbsentService(int n);

// A range file of 50 blocks whose last block is 192.168.0.0/16.
std::string RegionFileOf50Blocks();

// Stand-in browsers for one benchmark, stopped with SIGTERM at the end so
// that each takes its socket with it and the next benchmark finds the
// rendezvous directory as clean as it was.
class BenchBrowsers {
 public:
  BenchBrowsers();
  ~BenchBrowsers();
  BenchBrowsers(const BenchBrowsers&) = delete;
  BenchBrowsers& operator=(const BenchBrowsers&) = delete;

  // Starts one offering `service` with `reply`; false when it did not come
  // up.
  bool Start(const std::string& service, const std::string& reply);

 private:
  std::vector<std::unique_ptr<FakeBrowserProcess>> running_;
};

// True when names resolve from the test hosts file, that is inside the
// private network namespace of tests/private_net/run.sh; outside it a
// lookup could leave the machine, so resolving benchmarks skip.
bool InPrivateNetwork();
