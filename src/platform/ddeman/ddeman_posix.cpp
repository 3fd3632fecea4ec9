// The DDE client component's calls on our local DDE.
#include <cstring>
#include <new>

#include "platform/dde/dde_names_file.h"
#include "platform/dde/dde_rendezvous.h"
#include "platform/dde/dde_socket.h"
#include "platform/ddeman/ddeman_os.h"
#include "platform/winexec.h"

namespace ddeman_os {

DdeInstId StartClient() {
  DdeInstId inst = 0;
  DdeInitialize(&inst, nullptr, 0);
  return inst;
}

void EndClient(DdeInstId inst) { DdeUninitialize(inst); }

DdeStringHandle MakeName(DdeInstId inst, const AnsiString& name) {
  return DdeCreateStringHandle(inst, name.c_str(), CP_WINANSI);
}

DdeConvHandle Connect(DdeInstId inst, DdeStringHandle service, DdeStringHandle topic) {
  // Every tick connects, while a start attempt comes only when nobody
  // answers: programs that ended since are collected here.
  CollectEndedPrograms();
  DdeConvContext context;
  context.CodePage = CP_WINANSI;
  return DdeConnect(inst, service, topic, &context);
}

unsigned ConvFormat(DdeConvHandle conv) {
  DdeConvInfo info;
  return DdeQueryConvInfo(conv, &info) ? info.Format : 0;
}

std::unique_ptr<char[]> Request(DdeInstId /*inst*/, DdeConvHandle conv, DdeStringHandle item,
                                unsigned format, unsigned timeout_ms) {
  // The reply already ends in its NUL.
  std::optional<std::vector<char>> reply =
      DdeClientTransaction(conv, item, format, XTYP_REQUEST, timeout_ms);
  if (!reply) return nullptr;
  std::unique_ptr<char[]> buffer(new (std::nothrow) char[reply->size()]);
  if (!buffer) throw EOutOfMemory();
  std::memcpy(buffer.get(), reply->data(), reply->size());
  return buffer;
}

const std::vector<LibraryError> kLibraryErrors = {
    {DMLERR_NO_CONV_ESTABLISHED, TDdeOutcome::kNoServer},
    {DMLERR_UNSAFE_RENDEZVOUS, TDdeOutcome::kUnsafeRendezvous},
    {DMLERR_NOTPROCESSED, TDdeOutcome::kRefused},
    {DMLERR_TIMEOUT, TDdeOutcome::kTimedOut},
    {DMLERR_CONVERSATION_ENDED, TDdeOutcome::kEnded},
};

}  // namespace ddeman_os

AnsiString DdeRendezvousRefusal() { return dde::RendezvousRefusal(dde::RendezvousPath()); }

// Every server publishes its names: the candidates add nothing.
std::vector<AnsiString> DdeOfferedServices(const std::vector<AnsiString>&) {
  std::vector<AnsiString> offered;
  const std::string dir = dde::RendezvousPath();
  if (dde::CheckRendezvous(dir) != dde::RendezvousState::kSafe) return offered;
  for (const std::string& socket : dde::InstanceSockets(dir)) {
    // A dead server's socket and names stay until someone clears them: a
    // live one takes a connection, which it sees close at once.
    if (!dde::ConnectTo(socket).Valid()) continue;
    if (const auto names = dde::PublishedNames(socket))
      offered.insert(offered.end(), names->begin(), names->end());
  }
  return offered;
}
