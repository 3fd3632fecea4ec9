// korvalin-browser-host on Windows: the native messaging host, a server of
// the system's DDEML. DDEML delivers an instance's transactions through the
// messages of the thread that made it, so the main thread makes the
// instance and runs the message loop; a second thread reads the extension's
// reports from stdin and keeps the latest reply under a lock, from which
// the main thread answers each request at once (when its browser was the
// one focused last, focus_record.h): a page change needs no wake-up of its
// own. The end of stdin posts the one wake-up there is,
// which ends the loop; the service is withdrawn before the host exits.
#include <fcntl.h>
#include <io.h>
// <windows.h> comes with ddeml_service_win32.h.
#include <shlobj.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "ddeml_service_win32.h"
#include "flag_answer.h"
#include "focus_record.h"
#include "host_command_line.h"
#include "host_input.h"
#include "host_usage.h"
#include "service_name.h"
#include "system_proxy.h"

namespace {

constexpr const char* kProgram = "korvalin-browser-host";

HSZ most_recent_window = nullptr;
HSZ page_address = nullptr;
std::mutex reply_lock;
std::optional<PageAnswers> answers;  // guarded by reply_lock
// This host's entry among the user's hosts: only the host of the browser
// focused last answers.
std::unique_ptr<FocusRecord> focus;

// Where the hosts keep their entries: Korvalin's folder in the user's local
// application data, which stays on this machine (the entries mean nothing
// on another), or nothing when the system names none.
std::filesystem::path FocusPlace() {
  PWSTR local = nullptr;
  std::filesystem::path place;
  if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &local)))
    place = std::filesystem::path(local) / L"Korvalin";
  CoTaskMemFree(local);
  return place;
}

// msvcrt gives 0 at the end of a pipe, the browser's end closed included.
long ReadStdin(char* buffer, std::size_t size) {
  return _read(_fileno(stdin), buffer, static_cast<unsigned>(size < INT_MAX ? size : INT_MAX));
}

void Publish(const std::optional<PageAnswers>& given) {
  std::lock_guard<std::mutex> hold(reply_lock);
  answers = given;
}

HDDEDATA Request(HCONV, HSZ item, UINT format) {
  const bool page = DdeCmpStringHandles(item, most_recent_window) == 0;
  const bool address = DdeCmpStringHandles(item, page_address) == 0;
  if (format != CF_TEXT || !(page || address)) return nullptr;
  std::lock_guard<std::mutex> hold(reply_lock);
  // Another browser's window had the focus since ours: it answers.
  const bool in_front = !focus || focus->InFront();
  if (!answers || !in_front) return nullptr;
  return ddeml_service::Answer(page ? answers->reply : answers->address, item, format);
}

}  // namespace

int main(int argc, char** argv) {
  // Frames are bytes: no CR LF translation, no end at a Ctrl-Z byte.
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
  const auto command_line = ReadHostCommandLine(flags::Arguments(argc, argv));
  if (std::optional<int> exit_code =
          flags::Respond("korvalin-browser-host", command_line, kHostUsage))
    return *exit_code;
  const std::string service = command_line.options.service;

  ddeml_service::Handlers handlers;
  handlers.request = Request;
  if (!ddeml_service::Offer(kProgram, service, kPageQueryTopic, handlers)) return 1;
  most_recent_window =
      DdeCreateStringHandleA(ddeml_service::Instance(), kMostRecentWindowItem, CP_WINANSI);
  page_address = DdeCreateStringHandleA(ddeml_service::Instance(), kPageAddressItem, CP_WINANSI);
  const std::filesystem::path place = FocusPlace();
  if (!place.empty()) focus = std::make_unique<FocusRecord>(place);

  // The loop's thread has its message queue (DDEML made its window on it),
  // so the reader's wake-up cannot be lost.
  const DWORD server = GetCurrentThreadId();
  int exit_code = 0;
  std::thread reader([&exit_code, server] {
    const InputEnd end = ReadReports(
        ReadStdin, Publish, {},
        [](std::int64_t focused_at) {
          if (focus) focus->Reported(focused_at);
        },
        BrowserSystemProxy);
    exit_code = ExitCodeFor(end, "error " + std::to_string(GetLastError()));
    ddeml_service::Stop(server);
  });
  ddeml_service::Serve();
  // The service goes first, so no conversation starts on a host that is
  // leaving.
  ddeml_service::Withdraw();
  reader.join();
  // Its entry goes with the service.
  focus.reset();
  return exit_code;
}
