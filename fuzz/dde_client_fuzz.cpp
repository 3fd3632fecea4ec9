// What the client half of the local DDE does with any bytes a server sends.
//
// A listener in a private rendezvous directory answers the client's connect
// with the input's bytes, all at once, and then closes its side; the client
// goes through the real calls: DdeConnect, three requests, DdeDisconnect.
// The conversation stands exactly when the bytes begin with an accept, and
// a request gives data only when the bytes hold a data message with its id.
#include <errno.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "fuzz_check.h"
#include "platform/dde/dde_frame.h"
#include "platform/dde/dde_rendezvous.h"
#include "platform/dde/dde_socket.h"
#include "platform/ddeml.h"

namespace {

constexpr unsigned kRequestTimeoutMs = 2000;
constexpr int kRequests = 3;

DdeInstId client = 0;
dde::UniqueFd listener;

// The server side of one conversation: the bytes, then end of stream, then
// it waits for the client to hang up so that the client's requests go out.
void AnswerWith(std::string bytes) {
  pollfd entry = {listener.Get(), POLLIN, 0};
  int ready;
  do {
    ready = poll(&entry, 1, 10000);
  } while (ready < 0 && errno == EINTR);  // libFuzzer's alarm may land on this thread
  FUZZ_REQUIRE(ready == 1);
  dde::UniqueFd peer(accept4(listener.Get(), nullptr, nullptr, SOCK_CLOEXEC));
  FUZZ_REQUIRE(peer.Valid());
  dde::SendAll(peer.Get(), bytes, dde::DeadlineIn(10000));
  shutdown(peer.Get(), SHUT_WR);
  char sink[4096];
  for (ssize_t got; (got = read(peer.Get(), sink, sizeof sink)) != 0;)
    if (got < 0 && errno != EINTR) break;
}

// True when `bytes` hold a data message for request `id` whose data is
// `reply` (without the NUL the client appends).
bool HoldsData(std::string_view bytes, std::uint32_t id, std::string_view reply) {
  for (;;) {
    dde::DecodeResult decoded = dde::DecodeMessage(bytes);
    if (decoded.status != dde::DecodeStatus::kComplete) return false;
    const auto* data = std::get_if<dde::DataMessage>(&decoded.message);
    if (data != nullptr && data->id == id && data->data == reply) return true;
    bytes.remove_prefix(decoded.consumed);
  }
}

DdeStringHandle Name(const char* text) { return DdeCreateStringHandle(client, text, CP_WINANSI); }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  static char runtime[] = "/tmp/korvalin-fuzz-dde-client-XXXXXX";
  FUZZ_REQUIRE(mkdtemp(runtime) != nullptr);
  setenv("XDG_RUNTIME_DIR", runtime, 1);
  std::string dir = dde::RendezvousPath();
  FUZZ_REQUIRE(dde::PrepareRendezvous(dir));
  listener = dde::ListenAt(dir + "/server.sock");
  FUZZ_REQUIRE(listener.Valid());
  FUZZ_REQUIRE(DdeInitialize(&client, nullptr, 0) == DMLERR_NO_ERROR);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  std::thread server(AnswerWith, bytes);

  DdeStringHandle service = Name("Browser");
  DdeStringHandle topic = Name("WWW_GetWindowInfo");
  DdeStringHandle item = Name("0xFFFFFFFF");
  DdeConvHandle conv = DdeConnect(client, service, topic, nullptr);

  dde::DecodeResult first = dde::DecodeMessage(bytes);
  const auto* accept = first.status == dde::DecodeStatus::kComplete
                           ? std::get_if<dde::AcceptMessage>(&first.message)
                           : nullptr;
  FUZZ_REQUIRE((conv != nullptr) == (accept != nullptr));
  if (conv != nullptr) {
    DdeConvInfo info{};
    FUZZ_REQUIRE(DdeQueryConvInfo(conv, &info) && info.Format == accept->format);
    for (std::uint32_t id = 1; id <= kRequests; ++id) {
      std::optional<std::vector<char>> reply =
          DdeClientTransaction(conv, item, CF_TEXT, XTYP_REQUEST, kRequestTimeoutMs);
      if (!reply) continue;
      FUZZ_REQUIRE(!reply->empty() && reply->back() == '\0');
      FUZZ_REQUIRE(HoldsData(bytes, id, std::string_view(reply->data(), reply->size() - 1)));
    }
    FUZZ_REQUIRE(DdeDisconnect(conv));
  }
  server.join();
  DdeFreeStringHandle(client, service);
  DdeFreeStringHandle(client, topic);
  DdeFreeStringHandle(client, item);
  DdeGetLastError(client);
  return 0;
}
