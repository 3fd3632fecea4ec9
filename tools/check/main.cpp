// korvalin-check: tells why Korvalin's window is empty, and what its range
// file really holds, on the program's own code and with no display.
#include <chrono>
#include <cstdio>
#include <ctime>
#include <thread>

#include "Unit1_core.h"
#include "browser_facts.h"
#include "near_name.h"
#include "options.h"
#include "platform/cp1251.h"
#include "platform/ddeman.h"
#include "platform/error_box_text.h"
#include "report_text.h"
#include "shown_text.h"
#include "terminal.h"

namespace {

enum ExitCode { kAllFine = 0, kProblem = 1, kBadUsage = 2 };

// The window's state after its creation handler: the region table, then
// the browser list, each load stopping at its first error.
struct LoadedWindow {
  TForm1Core window;
  bool range_loaded = false;
  bool list_loaded = false;
};

void Load(LoadedWindow& loaded) {
  try {
    loaded.window.LoadRegionTable();
    loaded.range_loaded = true;
    loaded.window.LoadBrowserList();
    loaded.list_loaded = true;
  } catch (const Exception&) {
    // Told by the file reports, which read the files the same way.
  }
}

class Output {
 public:
  explicit Output(bool quiet) : terminal_(stdout), quiet_(quiet) {}
  ReportStyle Style() const { return {terminal_.Colour()}; }
  void Print(const std::string& utf8) const {
    if (!quiet_) terminal_.Write(utf8);
  }

 private:
  Terminal terminal_;
  bool quiet_;
};

// Reads the range file and writes its report as it reads, so that a long
// file costs no more memory than its longest line.
RangeFileReport PrintRangeFile(const Output& out) {
  out.Print(RangeFileHeading(kRangeFileName));
  RangeFileReport ranges = CheckRangeFile([&](const RangeLineReport& line) {
    out.Print(RangeLineText(kRangeFileName, line, out.Style()));
  });
  out.Print(RangeFileEndText(ranges, out.Style()));
  return ranges;
}

int Report(const Output& out, bool start_programs) {
  const RangeFileReport ranges = PrintRangeFile(out);
  const BrowserListReport list = CheckBrowserList();
  LoadedWindow loaded;
  Load(loaded);
  TickReport tick = RunTick(loaded.window, start_programs);
  // Where servers do not tell their names, the extension's are asked for.
  std::vector<AnsiString> ours;
  for (const browsers::FamilyFacts& facts : browsers::kFamilies) ours.push_back(facts.service);
  std::vector<std::string> offered;
  for (const AnsiString& name : DdeOfferedServices(ours)) offered.push_back(name);
  for (AskedBrowser& asked : tick.browsers) {
    if (asked.outcome != BrowserOutcome::kNoServer) continue;
    asked.chain = FollowChain(asked.service);
    asked.near_name = NearName(asked.service, offered);
  }
  out.Print("\n" + BrowserListText(list, loaded.range_loaded, out.Style()) + "\n" +
            TickText(tick, out.Style()));
  const bool fine = ranges.Loads() && !list.file_error && tick.ShowsVerdict();
  return fine ? kAllFine : kProblem;
}

int TestAddress(const Output& out, const std::string& address, bool look_up) {
  const RangeFileReport ranges = PrintRangeFile(out);
  LoadedWindow loaded;
  Load(loaded);
  std::string text = "\n";
  AnsiString dotted = address;
  if (look_up) {
    dotted.clear();
    if (!ResolveHost(address, dotted)) {
      out.Print(text + "Host " + Quoted(address) +
                ": no address, so the window would stay empty.\n");
      return kProblem;
    }
    text += "Host " + Quoted(address) + ": " + dotted + "\n";
  }
  const bool inside = loaded.window.IsRegionAddress(dotted);
  out.Print(text + "The window shows: " + dotted + "  " + VerdictText(inside, out.Style()) + "\n");
  return ranges.Loads() ? kAllFine : kProblem;
}

std::string Counted(int count, const char* thing) {
  return std::to_string(count) + " " + thing + (count == 1 ? "" : "s");
}

std::string Clock() {
  std::time_t now = std::time(nullptr);
  char text[16];
  std::strftime(text, sizeof text, "%H:%M:%S", std::localtime(&now));
  return text;
}

[[noreturn]] void Watch(const Output& out, bool start_programs) {
  const RangeFileReport ranges = CheckRangeFile();
  LoadedWindow loaded;
  Load(loaded);
  const int names = loaded.window.BrowserList ? loaded.window.BrowserList->Count() : 0;
  out.Print(std::string(kRangeFileName) + ": " +
            (ranges.Loads() ? Counted(loaded.window.RangeCount, "block")
                            : "loading stops with an error (run korvalin-check without --watch)") +
            "; " + kBrowserListFileName + ": " + Counted(names, "name") + " asked\n");
  std::string last;
  auto next = std::chrono::steady_clock::now();
  for (;;) {
    const TickReport tick = RunTick(loaded.window, start_programs);
    const std::string line = TickLine(tick, ReportStyle{});
    if (line != last) out.Print(Clock() + "  " + TickLine(tick, out.Style()) + "\n");
    last = line;
    // As the window's timer: a tick a second, at once after a longer one.
    next += std::chrono::seconds(1);
    auto now = std::chrono::steady_clock::now();
    if (next < now) next = now;
    std::this_thread::sleep_until(next);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const CheckOptions options = ParseCheckOptions(argc, argv);
  if (!options.error.empty()) {
    const std::string usage = CheckUsage();
    std::fprintf(stderr, "korvalin-check: %s\n%s\nTry \"korvalin-check --help\" for more.\n",
                 options.error.c_str(), usage.substr(0, usage.find('\n')).c_str());
    return kBadUsage;
  }
  const Output out(options.quiet);
  switch (options.mode) {
    case CheckOptions::Mode::kHelp:
      std::fputs(CheckUsage().c_str(), stdout);
      return kAllFine;
    case CheckOptions::Mode::kVersion:
      std::printf("korvalin-check %s\n", KORVALIN_VERSION);
      return kAllFine;
    case CheckOptions::Mode::kAddress:
      return TestAddress(out, options.argument, false);
    case CheckOptions::Mode::kHost:
      return TestAddress(out, options.argument, true);
    case CheckOptions::Mode::kWatch:
      Watch(out, options.start);
    case CheckOptions::Mode::kReport:
      break;
  }
  return Report(out, options.start);
}
