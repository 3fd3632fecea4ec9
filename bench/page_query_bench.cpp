// One page query against a live stand-in browser, beside its floor: the
// same bytes in one request and one reply over a plain Unix socket to a
// server process that does nothing else. The query needs two exchanges
// (the connect's answer names the data format the request must ask in), so
// the floor of that shape is measured beside it too.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "Unit1_core.h"
#include "bench_browsers.h"
#include "platform/dde/dde_frame.h"
#include "socket_floor.h"

namespace {

// Beside the rendezvous directory, not in it, so no client takes it for a
// DDE server.
std::string FloorSocketPath() { return std::string(std::getenv("XDG_RUNTIME_DIR")) + "/floor"; }

// What a page query sends and receives, in bytes: the connect and its
// accept, then the request and its data.
std::vector<SocketExchange> QueryExchanges() {
  using dde::EncodeMessage;
  return {{EncodeMessage(dde::ConnectMessage{1, 1004, kLiveService, "WWW_GetWindowInfo"}).size(),
           EncodeMessage(dde::AcceptMessage{0}).size()},
          {EncodeMessage(dde::RequestMessage{1, 1, "0xFFFFFFFF"}).size(),
           EncodeMessage(dde::DataMessage{1, kBenchPage}).size()}};
}

// All of it in one request and one reply.
std::vector<SocketExchange> QueryBytesInOneExchange() {
  std::vector<SocketExchange> two = QueryExchanges();
  return {{two[0].request + two[1].request, two[0].reply + two[1].reply}};
}

void MeasureFloor(benchmark::State& state, const std::vector<SocketExchange>& exchanges) {
  SocketFloorServer server(FloorSocketPath(), exchanges);
  if (!server.Listening()) return state.SkipWithError("no floor server");
  for (auto _ : state)
    if (!SocketRoundTrips(FloorSocketPath(), exchanges))
      return state.SkipWithError("round trip failed");
  std::size_t request = 0, reply = 0;
  for (const SocketExchange& exchange : exchanges)
    request += exchange.request, reply += exchange.reply;
  state.counters["request_bytes"] = static_cast<double>(request);
  state.counters["reply_bytes"] = static_cast<double>(reply);
}

void BM_QueryBrowserPage(benchmark::State& state) {
  BenchBrowsers browsers;
  if (!browsers.Start(kLiveService, kBenchPage)) return state.SkipWithError("no browser");
  if (QueryBrowserPage(kLiveService) != kBenchPage) return state.SkipWithError("wrong reply");
  for (auto _ : state) benchmark::DoNotOptimize(QueryBrowserPage(kLiveService));
}
BENCHMARK(BM_QueryBrowserPage)->UseRealTime();

void BM_SocketRoundTripFloor(benchmark::State& state) {
  MeasureFloor(state, QueryBytesInOneExchange());
}
BENCHMARK(BM_SocketRoundTripFloor)->UseRealTime();

void BM_SocketTwoRoundTripsFloor(benchmark::State& state) { MeasureFloor(state, QueryExchanges()); }
BENCHMARK(BM_SocketTwoRoundTripsFloor)->UseRealTime();

}  // namespace
