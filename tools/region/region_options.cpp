#include "region_options.h"

#include "decimal_text.h"
#include "platform/ascii.h"

namespace {

std::optional<std::string> CountryCode(const std::string& text) {
  if (text.size() != 2 || !ascii::IsLetter(text[0]) || !ascii::IsLetter(text[1]))
    return std::nullopt;
  return ascii::Upper(text);
}

using flags::Refusal;

Refusal Output(RegionOptions& options, const std::string& text) {
  if (text.empty()) return "--output takes the name of the range file to write";
  options.output = text == "-" ? std::nullopt : std::optional<std::string>(text);
  return std::nullopt;
}

Refusal Weight(const std::string& name, const std::string& text, std::uint64_t& weight) {
  const std::optional<std::uint64_t> value = ParseDecimal(text, 1, kMostWeight);
  if (!value)
    return name + " takes a whole number from 1 to " + std::to_string(kMostWeight) + ", not \"" +
           text + "\"";
  weight = *value;
  return std::nullopt;
}

// One line an option; a new option is a new line.
const flags::Option<RegionOptions> kOptions[] = {
    {"--blocks", nullptr, flags::Takes::kValue,
     [](RegionOptions& options, const std::string& text) -> Refusal {
       const std::optional<std::uint64_t> value = ParseDecimal(text, 1, kMostBlocks);
       if (!value)
         return "--blocks takes a number from 1 to " + std::to_string(kMostBlocks) +
                " (Korvalin reads at most " + std::to_string(kMostBlocks) + " blocks), not \"" +
                text + "\"";
       options.blocks = static_cast<int>(*value);
       return std::nullopt;
     }},
    {"--country", nullptr, flags::Takes::kValue,
     [](RegionOptions& options, const std::string& text) -> Refusal {
       options.country = CountryCode(text);
       if (!options.country)
         return "--country takes a two-letter country code such as SE, not \"" + text + "\"";
       return std::nullopt;
     }},
    {"--output", "-o", flags::Takes::kValue, Output},
    {"--false-inside-weight", nullptr, flags::Takes::kValue,
     [](RegionOptions& options, const std::string& text) {
       return Weight("--false-inside-weight", text, options.weights.false_inside);
     }},
    {"--false-outside-weight", nullptr, flags::Takes::kValue,
     [](RegionOptions& options, const std::string& text) {
       return Weight("--false-outside-weight", text, options.weights.false_outside);
     }},
    {"--quiet", "-q", flags::Takes::kNothing,
     [](RegionOptions& options, const std::string&) -> Refusal {
       options.quiet = true;
       return std::nullopt;
     }},
};

// A file to read, or "-" for standard input.
Refusal TakeFile(RegionOptions& options, const std::string& file) {
  options.files.push_back(file);
  return std::nullopt;
}

}  // namespace

flags::CommandLine<RegionOptions> ParseRegionOptions(const std::vector<std::string>& args) {
  return flags::Read(args, kOptions, RegionOptions(), TakeFile);
}

std::string RegionUsage() {
  return "usage: korvalin-region [--blocks N] [--country CC] [--false-inside-weight A]\n"
         "                       [--false-outside-weight B] [--output OUT] [--quiet]\n"
         "                       [FILE...]\n"
         "\n"
         "Writes a range file for Korvalin (Korvalin.txt) of at most N blocks for the\n"
         "region that the FILEs (or standard input, also as \"-\") list: blocks\n"
         "(10.0.0.0/8), ranges (10.0.0.0-10.0.3.255), single addresses, and the lines of\n"
         "a registry's delegated statistics file, of which the ipv4 records of country\n"
         "CC that are allocated or assigned are taken. \"#\" starts a comment.\n"
         "When the region needs more than N blocks, the N written are those of least\n"
         "cost A x (addresses outside it called inside) + B x (addresses of it left\n"
         "outside). A report goes to standard error.\n"
         "The file goes to OUT, which is replaced only once the new file is whole (a\n"
         "failed run leaves it as it was), or to standard output.\n"
         "\n"
         "  --blocks N                 at most N blocks, 1 to 50 (default 50)\n"
         "  --country CC               the country of a delegated statistics file's\n"
         "                             records (needed for such a file)\n"
         "  --false-inside-weight A    the cost of an address wrongly called inside,\n"
         "                             1 to 1000000 (default 10)\n"
         "  --false-outside-weight B   the cost of an address wrongly left outside,\n"
         "                             1 to 1000000 (default 1)\n"
         "  --output OUT, -o OUT       the range file to replace (default: standard\n"
         "                             output); no FILE may be it\n"
         "  --quiet, -q                no report; errors are still told\n"
         "  --help, -h                 show this text\n"
         "  --version                  show the version\n"
         "\n"
         "Exit codes: 0 the file is exactly the region; 1 it is the best approximation\n"
         "that N blocks hold; 2 bad input or options, and nothing is written (OUT is\n"
         "left as it was).\n";
}
