// korvalin-check: tells why Korvalin's window is empty, and what its range
// file really holds, on the program's own code and with no display.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <thread>

#include "Unit1_core.h"
#include "address_check.h"
#include "browser_facts.h"
#include "checked_files.h"
#include "file_places.h"
#include "flag_answer.h"
#include "near_name.h"
#include "options.h"
#include "platform/cp1251.h"
#include "platform/ddeman.h"
#include "platform/error_box_text.h"
#include "report_text.h"
#include "shown_text.h"
#include "terminal.h"

namespace {

// A bad command line is 2, as for every tool (flag_answer.h).
enum ExitCode { kAllFine = 0, kProblem = 1 };

// The window's state after its creation handler: the region table, then
// the browser list, each load stopping at its first error.
struct LoadedWindow {
  TForm1Core window;
  bool range_loaded = false;
  bool list_loaded = false;
};

// The window's creation handler stops at its first error: the browser
// list is read only once the region table loaded.
void LoadRange(LoadedWindow& loaded) {
  try {
    loaded.window.LoadRegionTable();
    loaded.range_loaded = true;
  } catch (const Exception&) {
    // Told by the file reports, which read the files the same way.
  }
}

void LoadList(LoadedWindow& loaded) {
  if (!loaded.range_loaded) return;
  try {
    loaded.window.LoadBrowserList();
    loaded.list_loaded = true;
  } catch (const Exception&) {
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

// Says which files are checked and why: both, or the range file alone for
// a test of one address; false when Korvalin would not start on them.
bool PrintChoice(const Output& out, const CheckedFiles& files, bool with_list = true) {
  out.Print(files.range.text + (with_list ? files.list.text : "") + "\n");
  return files.range.stop.empty() && (!with_list || files.list.stop.empty());
}

// Runs `read` in the file's folder, where it reads the file by its bare
// name as the window does; false, said on stderr, when the folder cannot
// be entered.
bool ReadInFolders(const CheckedFile& file, const std::function<void()>& read) {
  if (InFolder(file.folder, read)) return true;
  std::fprintf(stderr, "korvalin-check: cannot enter the folder %s\n",
               PathText(file.folder).c_str());
  return false;
}

// The range file in its folder, then the browser list in its own.
bool ReadInFolders(const CheckedFiles& files, const std::function<void()>& range,
                   const std::function<void()>& list) {
  return ReadInFolders(files.range, range) && ReadInFolders(files.list, list);
}

int Report(const Output& out, bool start_programs) {
  const CheckedFiles files = FilesToCheck();
  if (!PrintChoice(out, files)) return kProblem;
  RangeFileReport ranges;
  BrowserListReport list;
  LoadedWindow loaded;
  if (!ReadInFolders(
          files,
          [&] {
            ranges = PrintRangeFile(out);
            LoadRange(loaded);
          },
          [&] {
            list = CheckBrowserList();
            LoadList(loaded);
          }))
    return kProblem;
  TickReport tick = RunTick(loaded.window, start_programs);
  AddressCheck address = CheckAddress(tick, loaded.window);
  // The page changed between the two questions: once more, both.
  if (address.changed) {
    tick = RunTick(loaded.window, start_programs);
    address = CheckAddress(tick, loaded.window);
  }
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
            TickText(tick, out.Style()) + AddressCheckText(tick, address, out.Style()));
  const bool fine = ranges.LoadsBlocks() && !list.file_error && tick.ShowsVerdict();
  return fine ? kAllFine : kProblem;
}

int TestAddress(const Output& out, const std::string& address, bool look_up) {
  const CheckedFiles files = FilesToCheck();
  if (!PrintChoice(out, files, false)) return kProblem;
  RangeFileReport ranges;
  LoadedWindow loaded;
  if (!ReadInFolders(files.range, [&] {
        ranges = PrintRangeFile(out);
        LoadRange(loaded);
      }))
    return kProblem;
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
  return ranges.LoadsBlocks() ? kAllFine : kProblem;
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
  const CheckedFiles files = FilesToCheck();
  if (!PrintChoice(out, files)) std::exit(kProblem);
  RangeFileReport ranges;
  LoadedWindow loaded;
  if (!ReadInFolders(
          files,
          [&] {
            ranges = CheckRangeFile();
            LoadRange(loaded);
          },
          [&] { LoadList(loaded); }))
    std::exit(kProblem);
  const int names = loaded.window.BrowserList ? loaded.window.BrowserList->Count() : 0;
  out.Print(std::string(kRangeFileName) + ": " +
            (!ranges.Loads() ? "loading stops with an error (run korvalin-check without --watch)"
             : ranges.LoadsNoBlock() ? "no block, so every page will be called outside"
                                     : Counted(loaded.window.RangeCount, "block")) +
            "; " + kBrowserListFileName + ": " + Counted(names, "name") + " asked\n");
  std::string last;
  auto next = std::chrono::steady_clock::now();
  for (;;) {
    const TickReport tick = RunTick(loaded.window, start_programs);
    const std::string address = AddressCheckBrief(CheckAddress(tick, loaded.window));
    const std::string suffix = address.empty() ? "" : " (" + address + ")";
    const std::string line = TickLine(tick, ReportStyle{}) + suffix;
    if (line != last) out.Print(Clock() + "  " + TickLine(tick, out.Style()) + suffix + "\n");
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
  const auto command_line = ParseCheckOptions(flags::Arguments(argc, argv));
  if (std::optional<int> exit_code = flags::Respond("korvalin-check", command_line, CheckUsage()))
    return *exit_code;
  const CheckOptions& options = command_line.options;
  const Output out(options.quiet);
  switch (options.mode) {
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
