// One page query against a live stand-in browser, beside its floor: the
// same bytes in one request and one reply over a plain Unix socket to a
// server process that does nothing else.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "Unit1.h"
#include "bench_browsers.h"
#include "platform/dde_frame.h"
#include "socket_floor.h"

namespace {

// What a page query sends (connect and request) and receives (accept and
// data), in bytes.
std::size_t QueryRequestBytes() {
  return dde::EncodeMessage(dde::ConnectMessage{1, 1004, kLiveService, "WWW_GetWindowInfo"})
             .size() +
         dde::EncodeMessage(dde::RequestMessage{1, 1, "0xFFFFFFFF"}).size();
}

std::size_t QueryReplyBytes() {
  return dde::EncodeMessage(dde::AcceptMessage{0}).size() +
         dde::EncodeMessage(dde::DataMessage{1, kBenchPage}).size();
}

// Beside the rendezvous directory, not in it, so no client takes it for a
// DDE server.
std::string FloorSocketPath() { return std::string(std::getenv("XDG_RUNTIME_DIR")) + "/floor"; }

void BM_QueryBrowserPage(benchmark::State& state) {
  BenchBrowsers browsers;
  if (!browsers.Start(kLiveService, kBenchPage)) return state.SkipWithError("no browser");
  if (QueryBrowserPage(kLiveService) != kBenchPage) return state.SkipWithError("wrong reply");
  for (auto _ : state) benchmark::DoNotOptimize(QueryBrowserPage(kLiveService));
}
BENCHMARK(BM_QueryBrowserPage)->UseRealTime();

void BM_SocketRoundTripFloor(benchmark::State& state) {
  const std::size_t request = QueryRequestBytes(), reply = QueryReplyBytes();
  SocketFloorServer server(FloorSocketPath(), request, reply);
  if (!server.Listening()) return state.SkipWithError("no floor server");
  for (auto _ : state)
    if (!SocketRoundTrip(FloorSocketPath(), request, reply))
      return state.SkipWithError("round trip failed");
  state.counters["request_bytes"] = static_cast<double>(request);
  state.counters["reply_bytes"] = static_cast<double>(reply);
}
BENCHMARK(BM_SocketRoundTripFloor)->UseRealTime();

}  // namespace
