// fake-browser on Windows: a stand-in web browser on the server side of the
// system's DDEML. It offers one service with the topic "WWW_GetWindowInfo"
// and answers a request for any item with the configured reply.
#include <windows.h>
// DDEML needs the types of <windows.h> first.
#include <ddeml.h>

#include <cstdio>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "options.h"

namespace {

constexpr const char* kTopic = "WWW_GetWindowInfo";

constexpr const char* kAbout =
    "A stand-in browser: offers the DDE service NAME with the topic\n"
    "\"WWW_GetWindowInfo\" through DDEML and answers requests for any item.\n"
    "Prints \"ready\" once it accepts conversations; runs until it is ended\n"
    "or gets Ctrl-C, then exits 0.\n";
constexpr const char* kSystemNote = "";

Options options;
DWORD instance = 0;
HSZ service_name = nullptr;
HSZ topic_name = nullptr;
DWORD main_thread = 0;

// Delayed replies: a request is put off by blocking its conversation, and
// its timer lets the request through again once the delay has passed.
std::map<UINT_PTR, HCONV> delay_timers;
std::set<HCONV> delay_passed;

void CALLBACK DelayPassed(HWND, UINT, UINT_PTR timer, DWORD) {
  KillTimer(nullptr, timer);
  auto found = delay_timers.find(timer);
  if (found == delay_timers.end()) return;
  HCONV conv = found->second;
  delay_timers.erase(found);
  delay_passed.insert(conv);
  DdeEnableCallback(instance, conv, EC_ENABLEONE);
}

void ForgetConversation(HCONV conv) {
  delay_passed.erase(conv);
  for (auto it = delay_timers.begin(); it != delay_timers.end();) {
    if (it->second == conv) {
      KillTimer(nullptr, it->first);
      it = delay_timers.erase(it);
    } else {
      ++it;
    }
  }
}

HDDEDATA AnswerNow(HSZ item, UINT format) {
  std::optional<std::string> reply = CurrentReply(options);
  if (!reply) return nullptr;  // refused
  return DdeCreateDataHandle(instance, reinterpret_cast<BYTE*>(reply->data()),
                             static_cast<DWORD>(reply->size()), 0, item, format, 0);
}

HDDEDATA Request(HCONV conv, HSZ item, UINT format) {
  if (options.refuse) return nullptr;
  if (options.hang) return CBR_BLOCK;
  if (options.delay_ms > 0 && delay_passed.erase(conv) == 0) {
    delay_timers[SetTimer(nullptr, 0, options.delay_ms, DelayPassed)] = conv;
    return CBR_BLOCK;
  }
  return AnswerNow(item, format);
}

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
      return Request(conv, hsz2, format);
    case XTYP_DISCONNECT:
      ForgetConversation(conv);
      return nullptr;
  }
  return nullptr;
}

BOOL WINAPI StopOnCtrlC(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
  PostThreadMessageW(main_thread, WM_QUIT, 0, 0);
  return TRUE;
}

}  // namespace

int main(int argc, char** argv) {
  options = ParseOptions(argc, argv, Usage(kAbout, kSystemNote).c_str());
  main_thread = GetCurrentThreadId();
  SetConsoleCtrlHandler(StopOnCtrlC, TRUE);

  if (DdeInitializeA(&instance, Callback, APPCLASS_STANDARD, 0) != DMLERR_NO_ERROR) {
    std::fprintf(stderr, "fake-browser: cannot start a DDE instance\n");
    return 1;
  }
  service_name = DdeCreateStringHandleA(instance, options.service.c_str(), CP_WINANSI);
  topic_name = DdeCreateStringHandleA(instance, kTopic, CP_WINANSI);
  if (service_name == nullptr || topic_name == nullptr ||
      DdeNameService(instance, service_name, nullptr, DNS_REGISTER) == nullptr) {
    std::fprintf(stderr, "fake-browser: cannot offer the service \"%s\"\n",
                 options.service.c_str());
    DdeUninitialize(instance);
    return 1;
  }
  std::puts("ready");
  std::fflush(stdout);

  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  DdeNameService(instance, service_name, nullptr, DNS_UNREGISTER);
  DdeUninitialize(instance);
  return 0;
}
