// fake-browser on Windows: a stand-in web browser on the server side of the
// system's DDEML. It offers one service with the topic "WWW_GetWindowInfo"
// and answers a request for any item with the configured reply.
#include <cstdio>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "ddeml_service_win32.h"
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
  DdeEnableCallback(ddeml_service::Instance(), conv, EC_ENABLEONE);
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
  return ddeml_service::Answer(*reply, item, format);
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

BOOL WINAPI StopOnCtrlC(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
  ddeml_service::Stop(main_thread);
  return TRUE;
}

}  // namespace

int main(int argc, char** argv) {
  if (std::optional<int> exit_code = TakeCommandLine(argc, argv, kAbout, kSystemNote, options))
    return *exit_code;
  main_thread = GetCurrentThreadId();
  SetConsoleCtrlHandler(StopOnCtrlC, TRUE);

  ddeml_service::Handlers handlers;
  handlers.request = Request;
  handlers.disconnected = ForgetConversation;
  if (!ddeml_service::Offer("fake-browser", options.service, kTopic, handlers)) return 1;
  std::puts("ready");
  std::fflush(stdout);

  ddeml_service::Serve();
  ddeml_service::Withdraw();
  return 0;
}
