// The check's reports as text, in UTF-8: what a person reads in the
// terminal. With colour, the verdicts take the window's colours and
// warnings and errors stand out; without it the text is the same.
#pragma once

#include <string>

#include "browser_list_check.h"
#include "range_check.h"
#include "tick_check.h"

struct ReportStyle {
  bool colour = false;
};

// The range file's report in three parts, so that it can be written as the
// file is read: the heading, each line of RangeFileReport::lines, and the
// end, which sums up the rest of the file. RangeFileText is all three at
// once.
std::string RangeFileHeading(const std::string& file_name);
std::string RangeLineText(const std::string& file_name, const RangeLineReport& line,
                          const ReportStyle& style);
std::string RangeFileEndText(const RangeFileReport& report, const ReportStyle& style);
std::string RangeFileText(const RangeFileReport& report, const ReportStyle& style);

// `read_by_korvalin` is false when loading stopped at the range file, so
// the window never reads the list.
std::string BrowserListText(const BrowserListReport& report, bool read_by_korvalin,
                            const ReportStyle& style);

std::string TickText(const TickReport& report, const ReportStyle& style);

// One line for --watch: each browser's outcome and what the window shows,
// without a time, so that equal ticks give equal lines.
std::string TickLine(const TickReport& report, const ReportStyle& style);

// What the window shows, as one phrase: the address and the verdict in its
// colour, or that both labels are empty.
std::string WindowText(const TickReport& report, const ReportStyle& style);

// The verdict for `address` as the window writes it; `inside` is the
// region test's answer.
std::string VerdictText(bool inside, const ReportStyle& style);

// WinExec's result in words.
std::string StartResultText(unsigned result);
