// What the extension tells the host whenever the page a person looks at
// changes, and the reply to the page query that follows from it.
//
// A report is a JSON object {"url": "...", "title": "...", "httpsAsHttp":
// true|false, "focusedAt": N}. Every field may be missing (url and title then empty,
// httpsAsHttp false) and fields of other names are ignored, so a newer
// extension can say more than this host reads.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

struct PageReport {
  // Empty when the browser has no page to report (its last window closed).
  std::string url;
  std::string title;
  // The extension's option "also show a verdict for https pages".
  bool https_as_http = false;
  // Changes each time a window of the browser gets the focus (the browser's
  // clock then, in ms); 0 while none has had it. Kept across host restarts.
  std::int64_t focused_at = 0;
};

// The report in `json`, or nothing when it is not JSON, not an object, or
// a known field has another type than its own. What is not well-formed
// text in its strings (a lone surrogate, bytes that are no UTF-8) is read
// as U+FFFD, so a title can never cost the report.
std::optional<PageReport> ParsePageReport(const std::string& json);

// The reply text for the page query, or nothing (a refusal) when the report
// names no page. The address is given without a user part
// ("user:password@" before the host), since the page's server is the host
// after it. With https_as_http, an https address is given as http://
// and the same host, port and path, since the page query takes a host from
// http addresses alone.
std::optional<std::string> ReplyText(const PageReport& report);
