#include "report_text.h"

#include "Unit1_core.h"
#include "platform/cp1251.h"
#include "platform/winexec.h"
#include "shown_text.h"
#include "start_effect.h"

namespace {

// The terminal's colours (SGR codes) for the window's and the check's own.
constexpr char kGreen[] = "32";
constexpr char kRed[] = "31";
constexpr char kBoldRed[] = "1;31";
constexpr char kYellow[] = "33";

std::string Paint(const std::string& text, const char* sgr, const ReportStyle& style) {
  if (!style.colour) return text;
  return std::string("\x1b[") + sgr + "m" + text + "\x1b[0m";
}

std::string Warning(const ReportStyle& style) { return Paint("warning:", kYellow, style); }
std::string Error(const ReportStyle& style) { return Paint("error:", kBoldRed, style); }

// A line's number, right-aligned to the widest of `count` lines.
std::string Numbered(int number, std::size_t count) {
  std::string text = std::to_string(number);
  const std::size_t width = std::to_string(count).size();
  return std::string(width > text.size() ? width - text.size() : 0, ' ') + text;
}

std::string LinesText(int count) {
  return std::to_string(count) + (count == 1 ? " line" : " lines");
}

std::string Range(int first, int last) {
  return first == last ? "line " + std::to_string(first)
                       : "lines " + std::to_string(first) + " to " + std::to_string(last);
}

std::string BlockText(const RangeBlock& block) {
  const Extended size = BlockSize(block);
  char count[64];
  std::snprintf(count, sizeof count, "%.0Lf", size);
  return "block " + AddressText(block.start) + " to " + AddressText(block.start + size - 1) + " (" +
         count + (size == 1 ? " address)" : " addresses)");
}

// "FILE:LINE: error: TEXT" for the read that stopped; no line while opening
// or closing.
std::string FileErrorText(const std::string& name, const FileError& error,
                          const ReportStyle& style) {
  const std::string where = error.line > 0 ? name + ":" + std::to_string(error.line) : name;
  return where + ": " + Error(style) + " " + Shown(error.text) + "\n";
}

struct StartResultName {
  unsigned result;
  const char* words;
};

constexpr StartResultName kStartResults[] = {
    {kExecOutOfResources, "out of resources"},   {kExecFileNotFound, "file not found"},
    {kExecPathNotFound, "path not found"},       {kExecAccessDenied, "access denied"},
    {kExecNotEnoughMemory, "not enough memory"}, {kExecBadFormat, "not a program"},
    {kExecGeneralFailure, "it failed"},
};

struct OutcomeText {
  BrowserOutcome outcome;
  const char* words;  // after the name
  const char* brief;  // for --watch
};

constexpr OutcomeText kOutcomes[] = {
    {BrowserOutcome::kAnswered, "answered", "answered"},
    {BrowserOutcome::kNothing, "a server took the connect and gave an empty reply", "nothing"},
    {BrowserOutcome::kRefused, "a server took the connect and refused the request", "refused"},
    {BrowserOutcome::kTimedOut, "a server took the connect and did not answer within 10 s",
     "timed out"},
    {BrowserOutcome::kEnded, "a server took the connect and ended the conversation", "ended"},
    {BrowserOutcome::kNoServer, "no server offers the name", "no server"},
    {BrowserOutcome::kUnsafeRendezvous,
     "no server can be asked: the DDE directory is not the user's own and closed to others",
     "unsafe DDE directory"},
    {BrowserOutcome::kNameTooLong, "the DDE client refuses a name this long", "name too long"},
    {BrowserOutcome::kOther, "the DDE library failed", "failed"},
};

const OutcomeText& Outcome(BrowserOutcome outcome) {
  for (const OutcomeText& text : kOutcomes)
    if (text.outcome == outcome) return text;
  return kOutcomes[sizeof kOutcomes / sizeof kOutcomes[0] - 1];
}

std::string AskedText(const AskedBrowser& asked) {
  std::string text = Outcome(asked.outcome).words;
  if (asked.outcome == BrowserOutcome::kAnswered) text += " " + Quoted(asked.reply);
  if (!asked.refusal.empty()) text += " (" + asked.refusal + ")";
  return text;
}

std::string StartText(const StartAttempt& start) {
  if (start.held_back && start.finds_nothing)
    return "the window's start attempt " + Quoted(start.command) +
           " finds no program of that name: nothing to start";
  if (start.held_back)
    return "the window would now run " + Quoted(start.command) + ", which " +
           StartEffect(start.command) + "; not run here (--start runs it)";
  return "start attempt " + Quoted(start.command) + ": " + StartResultText(start.result);
}

}  // namespace

std::string StartResultText(unsigned result) {
  if (result >= 32) return "started (" + std::to_string(result) + "), then asked again at once";
  for (const StartResultName& name : kStartResults)
    if (name.result == result)
      return std::string("not started, ") + name.words + " (" + std::to_string(result) + ")";
  return "not started (" + std::to_string(result) + ")";
}

// A caption of Label2 in the colour the window gives it.
std::string CaptionText(const AnsiString& caption, TColor colour, const ReportStyle& style) {
  const bool green = colour == clGreen;
  return Paint(Cp1251ToUtf8(caption), green ? kGreen : kRed, style) +
         (green ? " (inside, green)" : " (outside, red)");
}

std::string VerdictText(bool inside, const ReportStyle& style) {
  // The window's own captions, in its colours.
  return inside ? CaptionText(kInternalVerdict, clGreen, style)
                : CaptionText(kExternalVerdict, clRed, style);
}

std::string RangeFileHeading(const std::string& file_name) {
  return "Range file " + file_name + ":\n";
}

std::string RangeLineText(const std::string& file_name, const RangeLineReport& line,
                          const ReportStyle& style) {
  const std::string where = file_name + ":" + std::to_string(line.number) + ": ";
  // The lines shown one by one never pass the one after the table's last.
  std::string text = "  " + Numbered(line.number, 99) + "  " + Quoted(line.text) + "\n";
  if (line.block)
    text += std::string("      ") + (line.read_by_korvalin ? "" : "not read; alone it makes ") +
            BlockText(*line.block) + "\n";
  if (line.error)
    text += "      " + where +
            (line.read_by_korvalin ? Error(style)
                                   : "once the lines before are mended, loading stops with:") +
            " " + Shown(*line.error) + "\n";
  for (const RangeNote& note : line.notes)
    text += "      " + where + Warning(style) + " " + note.text + "\n";
  // Of the lines Korvalin reads, only the last can give an error: it stops
  // loading.
  if (line.error && line.read_by_korvalin) {
    text += "      " + where +
            "Korvalin stops loading here and shows this in its error box at start.\n";
    text += "      It then uses no block at all";
    if (line.number > 1) text += ", not even those of " + Range(1, line.number - 1);
    // FormCreate ends at the error, before the browser list is read, so
    // the window asks no browser and both labels stay empty.
    text += ", and never reads the browser list: the window stays empty.\n";
  }
  return text;
}

std::string RangeFileEndText(const RangeFileReport& report, const ReportStyle& style) {
  const std::string name = report.file_name;
  std::string text;
  const RangeRest& rest = report.rest;
  if (rest.Count() > 0) {
    std::string unread = Range(rest.first, rest.last);
    unread[0] = 'L';
    text += "  " + unread + (rest.Count() == 1 ? " is" : " are") + " not read (" +
            LinesText(rest.Count()) + " after the one that stops loading).\n";
    if (rest.next_stop) text += RangeLineText(name, *rest.next_stop, style);
    // The next start reads them once the lines before are mended.
    text += "      Of them, " + std::to_string(rest.warned) +
            (rest.warned == 1 ? " loads with a warning and " : " load with warnings and ") +
            std::to_string(rest.errors) +
            (rest.errors == 1 ? " gives an error" : " give an error") +
            (rest.next_stop ? ", the first shown above.\n" : ".\n");
  }
  if (report.file_error) {
    text += "  " + FileErrorText(name, *report.file_error, style);
    text +=
        "  Korvalin shows this in its error box at start, uses no block and never reads the "
        "browser list: the window stays empty.\n";
  } else if (report.Loads()) {
    const std::size_t blocks = report.lines.size();
    text +=
        "  Korvalin loads " + std::to_string(blocks) + (blocks == 1 ? " block.\n" : " blocks.\n");
    if (report.LoadsNoBlock())
      text += "      " + name + ": " + Warning(style) +
              " with no block every page will be called outside, whatever its server: write "
              "the region's blocks into it (korvalin-region makes them from a list).\n";
  }
  const int last = rest.Count() > 0 ? rest.last : static_cast<int>(report.lines.size());
  text += "  " + name + " has " + LinesText(last) + ".\n";
  return text;
}

std::string RangeFileText(const RangeFileReport& report, const ReportStyle& style) {
  std::string text = RangeFileHeading(report.file_name);
  for (const RangeLineReport& line : report.lines)
    text += RangeLineText(report.file_name, line, style);
  return text + RangeFileEndText(report, style);
}

std::string BrowserListText(const BrowserListReport& report, bool read_by_korvalin,
                            const ReportStyle& style) {
  const std::string name = report.file_name;
  std::string text =
      "Browser list " + name + ", " + LinesText(static_cast<int>(report.lines.size())) + ":\n";
  if (!read_by_korvalin)
    text +=
        "  Korvalin does not read it, since loading stopped at the range file; as it "
        "stands:\n";
  int names = 0;
  for (const BrowserListLine& line : report.lines) {
    const std::string where = name + ":" + std::to_string(line.number) + ": ";
    const char* kind = line.kind == BrowserListLine::Kind::kName      ? "asked on every tick"
                       : line.kind == BrowserListLine::Kind::kComment ? "comment"
                                                                      : "skipped";
    names += line.kind == BrowserListLine::Kind::kName;
    text += "  " + Numbered(line.number, report.lines.size()) + "  " + Quoted(line.text) + "  " +
            kind + "\n";
    for (const BrowserListNote& note : line.notes)
      text += "      " + where + Warning(style) + " " + note.text + "\n";
  }
  if (report.file_error) {
    text += "  " + FileErrorText(name, *report.file_error, style);
    text += "  Korvalin shows this in its error box at start";
    text += report.lines.empty() ? " and asks no browser.\n"
                                 : " and asks the browsers of the lines before.\n";
  } else if (names == 0) {
    text += "  No line names a browser: the window stays empty.\n";
  }
  return text;
}

std::string WindowText(const TickReport& report, const ReportStyle& style) {
  if (report.error) return "the error box " + Quoted(*report.error);
  if (report.shows_nothing || !report.colour) return "nothing (both labels empty)";
  return report.label1 + "  " + CaptionText(report.label2, *report.colour, style);
}

std::string TickText(const TickReport& report, const ReportStyle& style) {
  std::string text = "One tick, as the window makes it:\n";
  if (report.list_missing)
    text +=
        "  The window has no browser list (loading stopped at the range file), so it asks no "
        "browser.\n";
  else if (report.browsers.empty())
    text += "  The browser list names no browser, so none is asked.\n";
  for (const AskedBrowser& asked : report.browsers) {
    text += "  " + std::to_string(asked.index + 1) + ". " + Quoted(asked.service) + ": " +
            AskedText(asked) + "\n";
    // The chain quotes paths and manifests as the files give them.
    if (asked.chain) text += "       why: " + ShownUtf8(asked.chain->text) + "\n";
    if (asked.near_name)
      text += "       did you mean " + Quoted(*asked.near_name) +
              "? A server offers that name now (case does not matter, a blank does).\n";
    if (asked.start) text += "       " + StartText(*asked.start) + "\n";
  }
  if (report.chosen >= 0) {
    const AskedBrowser& kept = report.browsers[static_cast<std::size_t>(report.chosen)];
    text += "  kept reply: the last that is not empty, from " + std::to_string(kept.index + 1) +
            ". " + Quoted(kept.service) + "\n";
    text += "  page host: " + Quoted(report.host) + "\n";
    for (const HostNote& note : report.host_notes)
      text += "    " + (note.kind == HostProblem::kUnresolved ? Error(style) : Warning(style)) +
              " " + note.text + "\n";
    if (report.resolved == true) text += "  address: " + report.address + "\n";
    if (report.ShowsVerdict())
      text += "  verdict: " + CaptionText(report.label2, *report.colour, style) + "\n";
  } else if (!report.browsers.empty()) {
    text += "  " + Error(style) + " no browser answered with a page, so the window stays empty\n";
  }
  if (report.error)
    text += "  " + Error(style) + " the tick raised " + Quoted(*report.error) +
            ", which the window shows in its error box\n";
  text += "The window shows: " + WindowText(report, style) + "\n";
  return text;
}

std::string TickLine(const TickReport& report, const ReportStyle& style) {
  std::string line;
  for (const AskedBrowser& asked : report.browsers) {
    if (!line.empty()) line += ", ";
    line += Shown(asked.service) + " " + Outcome(asked.outcome).brief;
    if (asked.start)
      line += asked.start->finds_nothing  ? " (nothing to start)"
              : asked.start->held_back    ? " (would start it)"
              : asked.start->result >= 32 ? " (started it)"
                                          : " (start failed)";
  }
  if (report.browsers.empty()) line += "no browser asked";
  if (report.chosen >= 0) line += "; host " + Quoted(report.host);
  return line + " -> " + WindowText(report, style);
}
