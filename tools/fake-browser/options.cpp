/*
 * Reads fake-browser's command line into Options, from a table of option handlers, and builds each
 * reply from those options. A handler writes into Given, which keeps whether a reply source was
 * already named, so the reading can refuse a second one. TakeCommandLine is what each system's
 * main calls first: it reads argv through ParseOptions, lets flags::Respond print help, version or
 * a refusal, and only otherwise hands back the options. CurrentReply is called for every request,
 * so a reply file is read anew each time.
 */
#include "options.h"

#include <fstream>
#include <iterator>

#include "decimal_text.h"
#include "flag_answer.h"

namespace {

using flags::Refusal;

// A day: long enough for any test, short of an unsigned's milliseconds.
constexpr std::uint64_t kMostDelayMs = 86400000;

// The options, and what the reading must know of those given before.
struct Given {
  Options options;
  // Set by the first of --reply or --reply-file; TakeReply refuses any later one, including a
  // repeat of the same option.
  bool reply = false;  // --reply or --reply-file
};

// Shared by both reply options, so "--reply a --reply-file f" and "--reply a --reply b" are both
// refused.
Refusal TakeReply(Given& given) {
  if (given.reply) return "give one of --reply and --reply-file";
  given.reply = true;
  return std::nullopt;
}

// One line an option; a new option is a new line.
const flags::Option<Given> kOptions[] = {
    {"--service", nullptr, flags::Takes::kValue,
     [](Given& given, const std::string& name) -> Refusal {
       given.options.service = name;
       return std::nullopt;
     }},
    {"--reply", nullptr, flags::Takes::kValue,
     [](Given& given, const std::string& text) {
       given.options.reply = text;
       return TakeReply(given);
     }},
    {"--reply-file", nullptr, flags::Takes::kValue,
     [](Given& given, const std::string& file) {
       given.options.reply_file = file;
       return TakeReply(given);
     }},
    {"--after-nul", nullptr, flags::Takes::kValue,
     [](Given& given, const std::string& text) -> Refusal {
       given.options.after_nul = text;
       return std::nullopt;
     }},
    {"--delay-ms", nullptr, flags::Takes::kValue,
     [](Given& given, const std::string& text) -> Refusal {
       // Accepts 0 up to kMostDelayMs, so the cast below cannot lose digits; 0 leaves requests
       // answered at once.
       const std::optional<std::uint64_t> ms = ParseDecimal(text, 0, kMostDelayMs);
       if (!ms) return "--delay-ms needs a number of milliseconds";
       given.options.delay_ms = static_cast<unsigned>(*ms);
       return std::nullopt;
     }},
    {"--refuse", nullptr, flags::Takes::kNothing,
     [](Given& given, const std::string&) -> Refusal {
       given.options.refuse = true;
       return std::nullopt;
     }},
    {"--hang", nullptr, flags::Takes::kNothing,
     [](Given& given, const std::string&) -> Refusal {
       given.options.hang = true;
       return std::nullopt;
     }},
};

}  // namespace

// The help text is built at the call, so each system's main can give its own about text and note.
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
      "  --help, -h         show this text\n"
      "  --version          show the version\n";
  // An empty note adds nothing, not even the blank line.
  if (*note != '\0') text.append("\n").append(note);
  return text;
}

// The check for --service runs only for a plain run that no handler has refused already, so --help
// or --version without a service still works, and the first refusal is the one reported.
flags::CommandLine<Options> ParseOptions(const std::vector<std::string>& args) {
  const flags::CommandLine<Given> read = flags::Read(args, kOptions);
  // Only the Options part of Given goes on; the reply flag was needed only while reading.
  flags::CommandLine<Options> line{read.request, read.options.options, read.refusal};
  if (line.request == flags::Request::kRun && !line.Refused() && line.options.service.empty())
    line.refusal = "--service NAME is required";
  return line;
}

std::optional<int> TakeCommandLine(int argc, char** argv, const char* about, const char* note,
                                   Options& options) {
  const flags::CommandLine<Options> line = ParseOptions(flags::Arguments(argc, argv));
  if (std::optional<int> exit_code = flags::Respond("fake-browser", line, Usage(about, note)))
    return exit_code;
  // Options are filled only when Respond gave no exit code, that is, for a run.
  options = line.options;
  return std::nullopt;
}

// A reply file replaces the --reply text. With --reply "ab" and --after-nul "x", the reply is the
// four bytes a, b, NUL, x.
std::optional<std::string> CurrentReply(const Options& options) {
  std::string reply = options.reply;
  if (options.reply_file) {
    std::ifstream file(*options.reply_file, std::ios::binary);
    if (!file) return std::nullopt;
    // Read in binary as a whole, so the file's bytes, NULs and line ends included, reach the
    // client unchanged.
    reply.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    // A read that fails midway refuses rather than sending part of the file.
    if (file.bad()) return std::nullopt;
  }
  if (options.after_nul) {
    reply.push_back('\0');
    reply += *options.after_nul;
  }
  return reply;
}
