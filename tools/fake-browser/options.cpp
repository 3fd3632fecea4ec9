#include "options.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace {

[[noreturn]] void UsageError(const std::string& message, const char* usage) {
  std::fprintf(stderr, "fake-browser: %s\n%s", message.c_str(), usage);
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

}  // namespace

std::string Usage(const char* about, const char* note) {
  std::string text =
      "usage: fake-browser --service NAME [options]\n"
      "\n";
  text += about;
  text +=
      "\n"
      "  --service NAME     the service name to offer (required)\n"
      "  --reply TEXT       the reply's bytes (default: empty, zero bytes)\n"
      "  --reply-file FILE  the bytes of FILE, read anew for every request;\n"
      "                     an unreadable file refuses the request\n"
      "  --after-nul TEXT   send a NUL byte and TEXT behind the reply\n"
      "  --delay-ms N       answer each request after N ms\n"
      "  --refuse           refuse every request\n"
      "  --hang             accept the connect, never answer a request\n"
      "  --help             show this text\n";
  if (*note != '\0') text.append("\n").append(note);
  return text;
}

Options ParseOptions(int argc, char** argv, const char* usage) {
  Options options;
  bool have_service = false;
  bool have_reply = false;
  for (int i = 1; i < argc; ++i) {
    std::string flag = argv[i];
    auto value = [&]() -> const char* {
      if (i + 1 >= argc) UsageError(flag + " needs a value", usage);
      return argv[++i];
    };
    if (flag == "--help") {
      std::fputs(usage, stdout);
      std::exit(0);
    } else if (flag == "--service") {
      options.service = value();
      have_service = true;
    } else if (flag == "--reply" || flag == "--reply-file") {
      if (have_reply) UsageError("give one of --reply and --reply-file", usage);
      have_reply = true;
      if (flag == "--reply")
        options.reply = value();
      else
        options.reply_file = value();
    } else if (flag == "--after-nul") {
      options.after_nul = value();
    } else if (flag == "--delay-ms") {
      std::optional<unsigned> ms = ParseMilliseconds(value());
      if (!ms) UsageError("--delay-ms needs a number of milliseconds", usage);
      options.delay_ms = *ms;
    } else if (flag == "--refuse") {
      options.refuse = true;
    } else if (flag == "--hang") {
      options.hang = true;
    } else {
      UsageError("unknown option " + flag, usage);
    }
  }
  if (!have_service || options.service.empty()) UsageError("--service NAME is required", usage);
  return options;
}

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
