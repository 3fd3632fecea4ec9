// The host's side of the browser's channel: reads the extension's reports
// from stdin and hands each one's reply on, until the stream ends.
//
// The host never writes to the browser: it only listens.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "page_report.h"

enum class InputEnd {
  kClosed,  // end of the stream: the browser ended or let the host go
  kReadFailed,
};

// Reads up to `size` bytes into `buffer`: the count, 0 at the end, < 0 on
// an error.
using ReadBytes = std::function<long(char* buffer, std::size_t size)>;

// The answers to the host's items from now on, or nothing to refuse them.
using PublishReply = std::function<void(const std::optional<PageAnswers>& answers)>;

// Told of a message that is not a page report.
using NoteDropped = std::function<void()>;

// Told of a report's focus time (PageReport::focused_at), when it has one.
using NoteFocus = std::function<void(std::int64_t focused_at)>;

// Reads frames until the stream ends and publishes the answers each report
// gives. A message that is not a page report, or too long to hold, clears
// the page: it came because the page changed, and what it changed to is not
// known. `system_proxy` tells what the system's proxy settings say, when a
// report needs it; without one, a proxy counts as possible.
InputEnd ReadReports(const ReadBytes& read, const PublishReply& publish,
                     const NoteDropped& dropped = {}, const NoteFocus& focus = {},
                     const SystemProxyProbe& system_proxy = {});

// The host's exit code for how its input ended: 0 when the stream closed,
// 1 otherwise, with the reason on stderr; `read_failure` tells why a read
// failed, as the system puts it.
int ExitCodeFor(InputEnd end, const std::string& read_failure);
