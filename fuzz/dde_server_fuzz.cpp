// What the server half of the local DDE does with any bytes a client sends.
//
// A real server instance offers the service "Browser"; a client socket
// writes the input's bytes to it and closes its sending side, and the
// instance is served until it has ended the conversation. The callback's
// answer depends on the item's first letter, so every kind of answer is
// reached: "L" later (posted after the round), "T" the callback throws, "D"
// it ends the conversation itself, "B" data too big for a frame, anything
// else data. The instance must end the conversation once the client's bytes
// are used up, and everything it sent must be well-formed messages a server
// may send: an accept or a refusal first, nothing after a refusal, then data
// and no-data answers.
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fuzz_check.h"
#include "platform/dde/dde_frame.h"
#include "platform/dde/dde_rendezvous.h"
#include "platform/dde/dde_socket.h"
#include "platform/ddeml.h"

namespace {

// Rounds of serving before a conversation that does not end counts as hung.
constexpr int kMaxRounds = 10000;

DdeInstId server = 0;
std::string socket_path;
std::vector<std::pair<DdeConvHandle, std::uint32_t>> put_off;

DdeAnswer Answer(const DdeCallbackEvent& event) {
  if (event.Type == XTYP_CONNECT)
    return DdeCompareNames(event.Topic, "WWW_GetWindowInfo") == 0 ? DdeAnswer::Accept()
                                                                  : DdeAnswer::Refuse();
  if (event.Type != XTYP_REQUEST) return DdeAnswer::Refuse();
  switch (event.Item.empty() ? '\0' : event.Item[0]) {
    case 'L':
      put_off.emplace_back(event.Conv, event.RequestId);
      return DdeAnswer::Later();
    case 'T':
      throw std::runtime_error("a callback that fails");
    case 'D':
      DdeDisconnect(event.Conv);
      return DdeAnswer::Refuse();
    case 'B':
      return DdeAnswer::Data(std::string(dde::kMaxDataSize + 1, 'b'));
    default:
      return DdeAnswer::Data("page for " + event.Item);
  }
}

// Checks what the server sent, whole messages in order; a last message may
// be cut short when the conversation ended with output still queued.
void CheckServerOutput(std::string_view bytes) {
  bool first = true, refused = false;
  for (;;) {
    dde::DecodeResult decoded = dde::DecodeMessage(bytes);
    FUZZ_REQUIRE(decoded.status != dde::DecodeStatus::kMalformed);
    if (decoded.status == dde::DecodeStatus::kIncomplete) return;
    FUZZ_REQUIRE(!refused);
    const dde::Message& m = decoded.message;
    if (first) {
      FUZZ_REQUIRE(std::holds_alternative<dde::AcceptMessage>(m) ||
                   std::holds_alternative<dde::RefuseMessage>(m));
      refused = std::holds_alternative<dde::RefuseMessage>(m);
    } else {
      FUZZ_REQUIRE(std::holds_alternative<dde::DataMessage>(m) ||
                   std::holds_alternative<dde::NoDataMessage>(m));
    }
    first = false;
    bytes.remove_prefix(decoded.consumed);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  static char runtime[] = "/tmp/korvalin-fuzz-dde-server-XXXXXX";
  FUZZ_REQUIRE(mkdtemp(runtime) != nullptr);
  setenv("XDG_RUNTIME_DIR", runtime, 1);
  FUZZ_REQUIRE(DdeInitialize(&server, Answer, 0) == DMLERR_NO_ERROR);
  FUZZ_REQUIRE(
      DdeNameService(server, DdeCreateStringHandle(server, "Browser", CP_WINANSI), DNS_REGISTER));
  std::vector<std::string> sockets = dde::InstanceSockets(dde::RendezvousPath());
  FUZZ_REQUIRE(sockets.size() == 1);
  socket_path = sockets[0];
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string unsent(reinterpret_cast<const char*>(data), size);
  dde::UniqueFd client = dde::ConnectTo(socket_path);
  FUZZ_REQUIRE(client.Valid());
  std::string received;
  bool sending = true;
  int round = 0;
  for (; round < kMaxRounds; ++round) {
    if (sending) {
      // The server may end the conversation before it has read everything.
      if (!dde::SendSome(client.Get(), unsent)) unsent.clear();
      if (unsent.empty()) {
        shutdown(client.Get(), SHUT_WR);
        sending = false;
      }
    }
    // A signal (libFuzzer's own alarm) may cut a wait short; nothing else may.
    if (DdeServe(server, sending ? 0 : 10) < 0)
      FUZZ_REQUIRE(DdeGetLastError(server) == DMLERR_NO_ERROR);
    for (const auto& [conv, id] : put_off) DdePostReply(conv, id, DdeAnswer::Data("late"));
    put_off.clear();
    pollfd entry = {client.Get(), POLLIN, 0};
    if (poll(&entry, 1, 0) == 1 && !dde::ReceiveSome(client.Get(), received)) break;
  }
  FUZZ_REQUIRE(round < kMaxRounds);
  CheckServerOutput(received);
  return 0;
}
