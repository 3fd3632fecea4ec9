#include "ddeml_service_win32.h"

#include <cstdio>

namespace ddeml_service {
namespace {

// A thread message of our own: WM_QUIT posted from another thread would
// also end any modal loop that happens to run.
constexpr UINT kStopMessage = WM_APP + 1;

// DDEML's callback carries no context, and a process has one service.
DWORD instance = 0;
HSZ service_name = nullptr;
HSZ topic_name = nullptr;
Handlers handlers;

bool IsOurTopic(HSZ topic) { return DdeCmpStringHandles(topic, topic_name) == 0; }

HDDEDATA CALLBACK Callback(UINT type, UINT format, HCONV conv, HSZ hsz1, HSZ hsz2, HDDEDATA,
                           ULONG_PTR, ULONG_PTR) {
  switch (type) {
    case XTYP_CONNECT:  // hsz1: topic, hsz2: service (one that we registered)
      return reinterpret_cast<HDDEDATA>(static_cast<UINT_PTR>(IsOurTopic(hsz1)));
    case XTYP_WILDCONNECT: {  // either name may be 0: "any"
      if ((hsz1 != nullptr && !IsOurTopic(hsz1)) ||
          (hsz2 != nullptr && DdeCmpStringHandles(hsz2, service_name) != 0))
        return nullptr;
      HSZPAIR pairs[2] = {{service_name, topic_name}, {nullptr, nullptr}};
      return DdeCreateDataHandle(instance, reinterpret_cast<BYTE*>(pairs), sizeof pairs, 0, nullptr,
                                 XTYP_WILDCONNECT, 0);
    }
    case XTYP_REQUEST:  // hsz2: item
      return handlers.request(conv, hsz2, format);
    case XTYP_DISCONNECT:
      if (handlers.disconnected != nullptr) handlers.disconnected(conv);
      return nullptr;
  }
  return nullptr;
}

void FreeNames() {
  if (service_name != nullptr) DdeFreeStringHandle(instance, service_name);
  if (topic_name != nullptr) DdeFreeStringHandle(instance, topic_name);
  service_name = topic_name = nullptr;
}

}  // namespace

bool Offer(const char* program, const std::string& service, const char* topic, Handlers with) {
  handlers = with;
  // A server of requests only: DDEML itself turns away pokes, executes and
  // advise links, and spares us the notes about other servers coming and
  // going.
  const DWORD flags = APPCLASS_STANDARD | CBF_FAIL_POKES | CBF_FAIL_EXECUTES | CBF_FAIL_ADVISES |
                      CBF_SKIP_REGISTRATIONS | CBF_SKIP_UNREGISTRATIONS | CBF_SKIP_CONNECT_CONFIRMS;
  if (DdeInitializeA(&instance, Callback, flags, 0) != DMLERR_NO_ERROR) {
    std::fprintf(stderr, "%s: cannot start a DDE instance\n", program);
    instance = 0;
    return false;
  }
  service_name = DdeCreateStringHandleA(instance, service.c_str(), CP_WINANSI);
  topic_name = DdeCreateStringHandleA(instance, topic, CP_WINANSI);
  if (service_name == nullptr || topic_name == nullptr ||
      DdeNameService(instance, service_name, nullptr, DNS_REGISTER) == nullptr) {
    std::fprintf(stderr, "%s: cannot offer the service \"%s\"\n", program, service.c_str());
    FreeNames();
    DdeUninitialize(instance);
    instance = 0;
    return false;
  }
  return true;
}

DWORD Instance() { return instance; }

HDDEDATA Answer(const std::string& bytes, HSZ item, UINT format) {
  return DdeCreateDataHandle(instance, reinterpret_cast<BYTE*>(const_cast<char*>(bytes.data())),
                             static_cast<DWORD>(bytes.size()), 0, item, format, 0);
}

void Serve() {
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    if (message.hwnd == nullptr && message.message == kStopMessage) return;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

void Stop(DWORD thread) { PostThreadMessageW(thread, kStopMessage, 0, 0); }

void Withdraw() {
  if (instance == 0) return;
  DdeNameService(instance, service_name, nullptr, DNS_UNREGISTER);
  FreeNames();
  DdeUninitialize(instance);
  instance = 0;
}

}  // namespace ddeml_service
