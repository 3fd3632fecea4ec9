#include "page_report.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <type_traits>

#include "no_case.h"
#include "well_formed_json.h"
#include "window_info_text.h"

namespace {

// Sets `out` from the field `name` when it is there; false when it is there
// with another type.
template <typename T>
bool ReadField(const nlohmann::json& object, const char* name, T& out) {
  auto field = object.find(name);
  if (field == object.end()) return true;
  if constexpr (std::is_same_v<T, bool>) {
    if (!field->is_boolean()) return false;
  } else if constexpr (std::is_same_v<T, std::int64_t>) {
    if (!field->is_number_integer()) return false;
  } else {
    if (!field->is_string()) return false;
  }
  out = field->get<T>();
  return true;
}

const std::string kHttps = "https://";
const std::string kHttp = "http://";

// `url` without the user part of its authority ("user:password@"): the
// page's server is the host after the last "@", which is what the page
// query must resolve and what the browser itself connects to.
std::string WithoutUserinfo(const std::string& url) {
  const std::size_t scheme_end = url.find("://");
  if (scheme_end == std::string::npos) return url;
  const std::size_t authority = scheme_end + 3;
  const std::size_t authority_end = std::min(url.find_first_of("/?#", authority), url.size());
  const std::size_t at_sign = url.rfind('@', authority_end - 1);
  if (at_sign == std::string::npos || at_sign < authority) return url;
  return url.substr(0, authority) + url.substr(at_sign + 1);
}

}  // namespace

std::optional<PageReport> ParsePageReport(const std::string& json) {
  nlohmann::json object =
      nlohmann::json::parse(WellFormedJsonText(json), nullptr, /*allow_exceptions=*/false);
  if (!object.is_object()) return std::nullopt;
  PageReport report;
  if (!ReadField(object, "url", report.url) || !ReadField(object, "title", report.title) ||
      !ReadField(object, "httpsAsHttp", report.https_as_http) ||
      !ReadField(object, "focusedAt", report.focused_at))
    return std::nullopt;
  return report;
}

std::optional<std::string> ReplyText(const PageReport& report) {
  if (report.url.empty()) return std::nullopt;
  std::string url = WithoutUserinfo(report.url);
  if (report.https_as_http && StartsWithNoCase(url, kHttps))
    url = kHttp + url.substr(kHttps.size());
  return WindowInfoText({url, report.title});
}
