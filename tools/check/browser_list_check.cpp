#include "browser_list_check.h"

#include <cstring>

#include "Unit1_core.h"
#include "platform/ascii.h"
#include "platform/winexec.h"
#include "shown_text.h"
#include "start_effect.h"

namespace {

using ascii::IsBlank;

void Note(BrowserListLine& line, BrowserListWarning kind, std::string text) {
  line.notes.push_back({kind, std::move(text)});
}

void NoteName(BrowserListLine& line) {
  const AnsiString& name = line.text;
  if (IsBlank(name.front()))
    Note(line, BrowserListWarning::kLeadingBlank,
         "begins with a blank, which is part of the name: no server of the name without it "
         "is found");
  if (IsBlank(name.back()))
    Note(line, BrowserListWarning::kTrailingBlank,
         "ends with a blank, which is part of the name: no server of the name without it "
         "is found");
  if (name.size() > LongestServiceName())
    Note(line, BrowserListWarning::kNameTooLong,
         "the name has " + std::to_string(name.size()) + " characters, over " +
             std::to_string(LongestServiceName()) + ": the DDE client refuses it");
  const AnsiString command = name + " " + kPageTopic;
  if (name.size() <= LongestServiceName() && !WinExecFindsNothing(command.c_str()))
    Note(line, BrowserListWarning::kProgramOnPath,
         "names a program Korvalin can start: while no server offers the name, every tick "
         "runs " +
             Quoted(command) + ", which " + StartEffect(command));
}

}  // namespace

std::size_t LongestServiceName() {
  return TDdeClientConv::kCommandLineBuffer - 2 - std::strlen(kPageTopic);
}

BrowserListReport CheckBrowserList() {
  BrowserListReport report;
  report.file_name = kBrowserListFileName;
  report.file_error = ForEachLine(kBrowserListFileName, [&](int number, AnsiString text) {
    BrowserListLine line;
    line.number = number;
    line.text = std::move(text);
    if (NamesBrowser(line.text)) {
      NoteName(line);
    } else if (line.text.empty()) {
      line.kind = BrowserListLine::Kind::kEmpty;
      Note(line, BrowserListWarning::kEmptyLine, "an empty line: skipped");
    } else {
      line.kind = BrowserListLine::Kind::kComment;
    }
    report.lines.push_back(std::move(line));
  });
  return report;
}
