#include "options.h"

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace {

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

ParsedCommandLine ParseOptions(int argc, char** argv) {
  ParsedCommandLine parsed;
  Options& options = parsed.options;
  auto fail = [&parsed](std::string message) {
    parsed.error = std::move(message);
    return parsed;
  };
  bool have_service = false;
  bool have_reply = false;
  for (int i = 1; i < argc; ++i) {
    std::string flag = argv[i];
    // The value after the flag; null when the command line ends first.
    auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
    const char* text = nullptr;
    if (flag == "--help") {
      parsed.help = true;
      return parsed;
    } else if (flag == "--service") {
      if ((text = value()) == nullptr) return fail(flag + " needs a value");
      options.service = text;
      have_service = true;
    } else if (flag == "--reply" || flag == "--reply-file") {
      if (have_reply) return fail("give one of --reply and --reply-file");
      have_reply = true;
      if ((text = value()) == nullptr) return fail(flag + " needs a value");
      if (flag == "--reply")
        options.reply = text;
      else
        options.reply_file = text;
    } else if (flag == "--after-nul") {
      if ((text = value()) == nullptr) return fail(flag + " needs a value");
      options.after_nul = text;
    } else if (flag == "--delay-ms") {
      if ((text = value()) == nullptr) return fail(flag + " needs a value");
      std::optional<unsigned> ms = ParseMilliseconds(text);
      if (!ms) return fail("--delay-ms needs a number of milliseconds");
      options.delay_ms = *ms;
    } else if (flag == "--refuse") {
      options.refuse = true;
    } else if (flag == "--hang") {
      options.hang = true;
    } else {
      return fail("unknown option " + flag);
    }
  }
  if (!have_service || options.service.empty()) return fail("--service NAME is required");
  return parsed;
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
