// fake-browser: a stand-in web browser on the server side of the local DDE.
// It offers one service with the topic "WWW_GetWindowInfo" and answers a
// request for any item with the configured reply.
#include <signal.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/dde_rendezvous.h"
#include "platform/ddeml.h"
#include "stop_signals.h"

namespace {

constexpr const char* kTopic = "WWW_GetWindowInfo";

constexpr const char* kUsage =
    "usage: fake-browser --service NAME [options]\n"
    "\n"
    "A stand-in browser: offers the DDE service NAME with the topic\n"
    "\"WWW_GetWindowInfo\" and answers requests for any item. Prints \"ready\"\n"
    "once it accepts conversations; runs until SIGTERM or SIGINT, then\n"
    "removes its socket and exits 0.\n"
    "\n"
    "  --service NAME     the service name to offer (required)\n"
    "  --reply TEXT       the reply's bytes (default: empty, zero bytes)\n"
    "  --reply-file FILE  the bytes of FILE, read anew for every request;\n"
    "                     an unreadable file refuses the request\n"
    "  --after-nul TEXT   send a NUL byte and TEXT behind the reply\n"
    "  --delay-ms N       answer each request after N ms\n"
    "  --refuse           refuse every request\n"
    "  --hang             accept the connect, never answer a request\n"
    "  --help             show this text\n"
    "\n"
    "The rendezvous directory is $XDG_RUNTIME_DIR/dde, or /tmp/dde-<uid>.\n";

struct Options {
  std::string service;
  std::string reply;
  std::optional<std::string> reply_file;
  std::optional<std::string> after_nul;
  unsigned delay_ms = 0;
  bool refuse = false;
  bool hang = false;
};

[[noreturn]] void UsageError(const std::string& message) {
  std::fprintf(stderr, "fake-browser: %s\n%s", message.c_str(), kUsage);
  std::exit(2);
}

std::optional<unsigned> ParseMilliseconds(const char* text) {
  char* end = nullptr;
  errno = 0;
  unsigned long value = std::strtoul(text, &end, 10);
  if (errno != 0 || end == text || *end != '\0' || text[0] == '-' || value > 86400000UL)
    return std::nullopt;
  return static_cast<unsigned>(value);
}

Options ParseOptions(int argc, char** argv) {
  Options options;
  bool have_service = false;
  bool have_reply = false;
  for (int i = 1; i < argc; ++i) {
    std::string flag = argv[i];
    auto value = [&]() -> const char* {
      if (i + 1 >= argc) UsageError(flag + " needs a value");
      return argv[++i];
    };
    if (flag == "--help") {
      std::fputs(kUsage, stdout);
      std::exit(0);
    } else if (flag == "--service") {
      options.service = value();
      have_service = true;
    } else if (flag == "--reply" || flag == "--reply-file") {
      if (have_reply) UsageError("give one of --reply and --reply-file");
      have_reply = true;
      if (flag == "--reply")
        options.reply = value();
      else
        options.reply_file = value();
    } else if (flag == "--after-nul") {
      options.after_nul = value();
    } else if (flag == "--delay-ms") {
      std::optional<unsigned> ms = ParseMilliseconds(value());
      if (!ms) UsageError("--delay-ms needs a number of milliseconds");
      options.delay_ms = *ms;
    } else if (flag == "--refuse") {
      options.refuse = true;
    } else if (flag == "--hang") {
      options.hang = true;
    } else {
      UsageError("unknown option " + flag);
    }
  }
  if (!have_service || options.service.empty()) UsageError("--service NAME is required");
  return options;
}

// The reply as it stands now; nothing when the reply file cannot be read.
std::optional<std::string> CurrentReply(const Options& options) {
  std::string reply = options.reply;
  if (options.reply_file) {
    std::ifstream file(*options.reply_file, std::ios::binary);
    if (!file) return std::nullopt;
    reply.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    if (file.bad()) return std::nullopt;
  }
  if (options.after_nul) {
    reply.push_back('\0');
    reply += *options.after_nul;
  }
  return reply;
}

DdeAnswer AnswerNow(const Options& options) {
  std::optional<std::string> reply = CurrentReply(options);
  return reply ? DdeAnswer::Data(std::move(*reply)) : DdeAnswer::Refuse();
}

struct DelayedReply {
  std::chrono::steady_clock::time_point due;
  DdeConvHandle conv;
  std::uint32_t request_id;
};

int MillisecondsUntilNext(const std::vector<DelayedReply>& delayed) {
  if (delayed.empty()) return -1;
  auto next = delayed.front().due;
  for (const DelayedReply& d : delayed) next = std::min(next, d.due);
  auto left = std::chrono::ceil<std::chrono::milliseconds>(next - std::chrono::steady_clock::now());
  return left.count() < 0 ? 0 : static_cast<int>(left.count());
}

void PostDueReplies(const Options& options, std::vector<DelayedReply>& delayed) {
  auto now = std::chrono::steady_clock::now();
  for (auto it = delayed.begin(); it != delayed.end();) {
    if (it->due > now) {
      ++it;
      continue;
    }
    DdePostReply(it->conv, it->request_id, AnswerNow(options));
    it = delayed.erase(it);
  }
}

}  // namespace

int main(int argc, char** argv) {
  Options options = ParseOptions(argc, argv);
  sigset_t wait_mask = InstallStopSignals();
  std::vector<DelayedReply> delayed;

  DdeCallback callback = [&](const DdeCallbackEvent& event) {
    switch (event.Type) {
      case XTYP_CONNECT:
        return DdeCompareNames(event.Topic, kTopic) == 0 ? DdeAnswer::Accept()
                                                         : DdeAnswer::Refuse();
      case XTYP_REQUEST:
        if (options.refuse) return DdeAnswer::Refuse();
        if (options.hang) return DdeAnswer::Later();
        if (options.delay_ms > 0) {
          delayed.push_back(
              {std::chrono::steady_clock::now() + std::chrono::milliseconds(options.delay_ms),
               event.Conv, event.RequestId});
          return DdeAnswer::Later();
        }
        return AnswerNow(options);
      case XTYP_DISCONNECT:
        break;
    }
    return DdeAnswer::Refuse();
  };

  DdeInstId inst = 0;
  if (DdeInitialize(&inst, callback, 0) != DMLERR_NO_ERROR) {
    std::fprintf(stderr, "fake-browser: cannot start a DDE instance\n");
    return 1;
  }
  DdeStringHandle service = DdeCreateStringHandle(inst, options.service.c_str(), CP_WINANSI);
  if (service == nullptr || !DdeNameService(inst, service, DNS_REGISTER)) {
    bool unsafe = DdeGetLastError(inst) == DMLERR_UNSAFE_RENDEZVOUS;
    std::fprintf(stderr, "fake-browser: cannot offer the service \"%s\": %s\n",
                 options.service.c_str(),
                 unsafe ? ("the rendezvous directory " + dde::RendezvousPath() +
                           " is not a directory of ours closed to everyone else")
                              .c_str()
                        : "the name is longer than 255 bytes or no socket could be made");
    DdeUninitialize(inst);
    return 1;
  }
  std::puts("ready");
  std::fflush(stdout);

  while (!stop_requested) {
    if (DdeServe(inst, MillisecondsUntilNext(delayed), &wait_mask) < 0 && !stop_requested &&
        DdeGetLastError(inst) != DMLERR_NO_ERROR) {
      std::fprintf(stderr, "fake-browser: serving failed\n");
      DdeUninitialize(inst);
      return 1;
    }
    // A put-off reply whose conversation ended is simply not sent.
    PostDueReplies(options, delayed);
  }
  DdeUninitialize(inst);
  return 0;
}
