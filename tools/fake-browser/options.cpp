#include "options.h"

#include <fstream>
#include <iterator>
#include <utility>

#include "decimal_text.h"
#include "flag_reader.h"

namespace {

// A day: long enough for any test, short of an unsigned's milliseconds.
constexpr std::uint64_t kMostDelayMs = 86400000;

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
  flags::FlagReader reader(argc, argv);
  while (!reader.Done()) {
    const std::string flag = reader.Take();
    flags::FlagValue value;
    // The flag's value, or the error to return when the line ends first.
    auto take_value = [&]() -> const flags::FlagError* {
      value = reader.ValueOf(flag);
      return std::get_if<flags::FlagError>(&value);
    };
    auto text = [&value]() -> const std::string& { return std::get<std::string>(value); };
    if (flag == "--help") {
      parsed.help = true;
      return parsed;
    } else if (flag == "--service") {
      if (const flags::FlagError* error = take_value()) return fail(error->message);
      options.service = text();
      have_service = true;
    } else if (flag == "--reply" || flag == "--reply-file") {
      if (have_reply) return fail("give one of --reply and --reply-file");
      have_reply = true;
      if (const flags::FlagError* error = take_value()) return fail(error->message);
      if (flag == "--reply")
        options.reply = text();
      else
        options.reply_file = text();
    } else if (flag == "--after-nul") {
      if (const flags::FlagError* error = take_value()) return fail(error->message);
      options.after_nul = text();
    } else if (flag == "--delay-ms") {
      if (const flags::FlagError* error = take_value()) return fail(error->message);
      std::optional<std::uint64_t> ms = ParseDecimal(text(), 0, kMostDelayMs);
      if (!ms) return fail("--delay-ms needs a number of milliseconds");
      options.delay_ms = static_cast<unsigned>(*ms);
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
