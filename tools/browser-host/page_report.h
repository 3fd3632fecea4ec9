// What the extension tells the host whenever the page a person looks at
// changes, and the reply to the page query that follows from it.
//
// A report is a JSON object {"url": "...", "title": "...", "httpsAsHttp":
// true|false, "focusedAt": N, "connection": {"id": "...", "ip": "...",
// "fromCache": true|false, "proxy": "...", "proxySetting": "..."}}. Every
// field may be missing (url and title then empty, httpsAsHttp false, no
// connection told) and fields of other names are ignored, so a newer
// extension can say more than this host reads.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "page_address.h"

struct PageReport {
  // Empty when the browser has no page to report (its last window closed).
  std::string url;
  std::string title;
  // The extension's option "also show a verdict for https pages".
  bool https_as_http = false;
  // Changes each time a window of the browser gets the focus (the browser's
  // clock then, in ms); 0 while none has had it. Kept across host restarts.
  std::int64_t focused_at = 0;
  // The response that brought the page, when the extension knows it.
  std::optional<BrowserConnection> connection;
};

// The report in `json`, or nothing when it is not JSON, not an object, or
// a known field has another type than its own. What is not well-formed
// text in its strings (a lone surrogate, bytes that are no UTF-8) is read
// as U+FFFD, so a title can never cost the report.
std::optional<PageReport> ParsePageReport(const std::string& json);

// The host's two answers for a report: the page query's reply, and the
// text of kPageAddressItem that tells how its host was chosen.
struct PageAnswers {
  std::string reply;
  std::string address;
};

// The answers, or nothing (a refusal) when the report names no page.
//
// The reply's address is the page's without its user part
// ("user:password@") and without its port, since the page query looks up
// the host as it stands and the server is the host alone; its host is the
// address the browser reached the server at where `chooser` gives that,
// else the page's host name. With https_as_http, an https address is
// given as http://, since the page query takes a host from http
// addresses alone.
std::optional<PageAnswers> AnswersFor(const PageReport& report, AddressChooser& chooser);
