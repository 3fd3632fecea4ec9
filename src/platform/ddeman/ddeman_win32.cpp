// The DDE client component's calls on the system's DDE management library.
#include <algorithm>
#include <cstring>
#include <new>

#include "platform/ddeman/ddeman_os.h"

namespace ddeman_os {
namespace {

// A client serves nothing, so every transaction sent to it is declined.
HDDEDATA CALLBACK IgnoreTransactions(UINT, UINT, HCONV, HSZ, HSZ, HDDEDATA, ULONG_PTR, ULONG_PTR) {
  return nullptr;
}

}  // namespace

DdeInstId StartClient() {
  DdeInstId inst = 0;
  // A standard application: no command or filter flags.
  DdeInitializeA(&inst, IgnoreTransactions, 0, 0);
  return inst;
}

void EndClient(DdeInstId inst) {
  if (inst != 0) DdeUninitialize(inst);
}

DdeStringHandle MakeName(DdeInstId inst, const AnsiString& name) {
  return DdeCreateStringHandleA(inst, name.c_str(), CP_WINANSI);
}

DdeConvHandle Connect(DdeInstId inst, DdeStringHandle service, DdeStringHandle topic) {
  CONVCONTEXT context = {};
  context.cb = sizeof context;
  context.iCodePage = CP_WINANSI;
  return DdeConnect(inst, service, topic, &context);
}

unsigned ConvFormat(DdeConvHandle conv) {
  CONVINFO info = {};
  info.cb = sizeof info;
  return DdeQueryConvInfo(conv, QID_SYNC, &info) != 0 ? info.wFmt : 0;
}

std::unique_ptr<char[]> Request(DdeInstId /*inst*/, DdeConvHandle conv, DdeStringHandle item,
                                unsigned format, unsigned timeout_ms) {
  HDDEDATA data =
      DdeClientTransaction(nullptr, 0, conv, item, format, XTYP_REQUEST, timeout_ms, nullptr);
  if (data == nullptr) return nullptr;
  DWORD size = 0;
  const BYTE* bytes = DdeAccessData(data, &size);
  std::unique_ptr<char[]> buffer;
  if (bytes != nullptr) buffer.reset(new (std::nothrow) char[size + 1]);
  if (buffer) {
    std::memcpy(buffer.get(), bytes, size);
    buffer[size] = '\0';
  }
  if (bytes != nullptr) DdeUnaccessData(data);
  DdeFreeDataHandle(data);
  if (bytes != nullptr && !buffer) throw EOutOfMemory();
  return buffer;
}

const std::vector<LibraryError> kLibraryErrors = {
    {DMLERR_NO_CONV_ESTABLISHED, TDdeOutcome::kNoServer},
    {DMLERR_NOTPROCESSED, TDdeOutcome::kRefused},
    {DMLERR_DATAACKTIMEOUT, TDdeOutcome::kTimedOut},
    {DMLERR_SERVER_DIED, TDdeOutcome::kEnded},
};

}  // namespace ddeman_os

// The system's DDEML needs no directory of ours.
AnsiString DdeRendezvousRefusal() { return {}; }

std::vector<AnsiString> DdeOfferedServices(const std::vector<AnsiString>& candidates) {
  std::vector<AnsiString> offered;
  const DWORD inst = DdeMgr().InstId();
  auto add = [&offered](const AnsiString& name) {
    if (std::find(offered.begin(), offered.end(), name) == offered.end()) offered.push_back(name);
  };
  // A connect with no names is answered by every server that takes one,
  // for each of its services and topics.
  if (HCONVLIST list = DdeConnectList(inst, nullptr, nullptr, nullptr, nullptr)) {
    for (HCONV conv = DdeQueryNextServer(list, nullptr); conv != nullptr;
         conv = DdeQueryNextServer(list, conv)) {
      CONVINFO info = {};
      info.cb = sizeof info;
      char name[256] = {};
      if (DdeQueryConvInfo(conv, QID_SYNC, &info) &&
          DdeQueryStringA(inst, info.hszSvcPartner, name, sizeof name, CP_WINANSI) != 0)
        add(name);
    }
    DdeDisconnectList(list);
  }
  HSZ topic = DdeCreateStringHandleA(inst, "WWW_GetWindowInfo", CP_WINANSI);
  for (const AnsiString& candidate : candidates) {
    HSZ service = DdeCreateStringHandleA(inst, candidate.c_str(), CP_WINANSI);
    if (HCONV conv = DdeConnect(inst, service, topic, nullptr)) {
      add(candidate);
      DdeDisconnect(conv);
    }
    DdeFreeStringHandle(inst, service);
  }
  DdeFreeStringHandle(inst, topic);
  return offered;
}
