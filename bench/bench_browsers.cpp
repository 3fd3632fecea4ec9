#include "bench_browsers.h"

#include <fstream>
#include <sstream>

#include "fake_browser_process.h"

const char kBenchPage[] = "\"http://inside.korvalin.test/index.html\",\"Inside\"";
const char kLiveService[] = "BenchBrowser";

std::string AbsentService(int n) { return "korvalin-bench-absent-" + std::to_string(n); }

std::string RegionFileOf50Blocks() {
  std::string lines;
  for (int i = 0; i < 49; ++i) lines += "10." + std::to_string(i) + ".0.0/16\n";
  return lines + "192.168.0.0/16\n";
}

BenchBrowsers::BenchBrowsers() = default;

BenchBrowsers::~BenchBrowsers() {
  for (auto& browser : running_) browser->Stop(SIGTERM);
}

bool BenchBrowsers::Start(const std::string& service, const std::string& reply) {
  running_.push_back(std::make_unique<FakeBrowserProcess>(
      std::vector<std::string>{"--service", service, "--reply", reply}));
  return running_.back()->WaitReady();
}

bool InPrivateNetwork() {
  std::ifstream hosts("/etc/hosts");
  std::stringstream text;
  text << hosts.rdbuf();
  return text.str().find("inside.korvalin.test") != std::string::npos;
}
