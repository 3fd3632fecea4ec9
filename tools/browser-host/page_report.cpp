#include "page_report.h"

#include <nlohmann/json.hpp>
#include <type_traits>

#include "ipv4_text.h"
#include "page_url.h"
#include "platform/ascii.h"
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

const std::string kHttps = "https";
const std::string kHttp = "http";

bool ReadConnection(const nlohmann::json& object, std::optional<BrowserConnection>& out) {
  auto field = object.find("connection");
  if (field == object.end() || field->is_null()) return true;
  if (!field->is_object()) return false;
  BrowserConnection connection;
  std::string proxy, proxy_setting;
  // Firefox gives no address as null.
  auto ip = field->find("ip");
  const bool ip_null = ip != field->end() && ip->is_null();
  if (!ReadField(*field, "id", connection.id) ||
      (!ip_null && !ReadField(*field, "ip", connection.ip)) ||
      !ReadField(*field, "fromCache", connection.from_cache) ||
      !ReadField(*field, "proxy", proxy) || !ReadField(*field, "proxySetting", proxy_setting))
    return false;
  if (field->contains("proxy")) connection.proxy = proxy;
  if (field->contains("proxySetting")) connection.proxy_setting = proxy_setting;
  out = connection;
  return true;
}

}  // namespace

std::optional<PageReport> ParsePageReport(const std::string& json) {
  nlohmann::json object =
      nlohmann::json::parse(WellFormedJsonText(json), nullptr, /*allow_exceptions=*/false);
  if (!object.is_object()) return std::nullopt;
  PageReport report;
  if (!ReadField(object, "url", report.url) || !ReadField(object, "title", report.title) ||
      !ReadField(object, "httpsAsHttp", report.https_as_http) ||
      !ReadField(object, "focusedAt", report.focused_at) ||
      !ReadConnection(object, report.connection))
    return std::nullopt;
  return report;
}

std::optional<PageAnswers> AnswersFor(const PageReport& report, AddressChooser& chooser) {
  if (report.url.empty()) return std::nullopt;
  std::optional<PageUrl> url = SplitPageUrl(report.url);
  if (!url) {
    AddressChoice choice;
    choice.why = "the page's address names no server";
    const std::string reply = WindowInfoText({report.url, report.title});
    return PageAnswers{reply, PageAddressText(choice, "", reply)};
  }
  if (report.https_as_http && ascii::Lower(url->scheme) == kHttps) url->scheme = kHttp;
  const AddressChoice choice = chooser.Choose(report.connection);
  const std::string host = url->host;
  if (choice.source == AddressSource::kBrowser) url->host = DottedQuad(choice.address);
  const std::string reply = WindowInfoText({WithoutUserAndPort(*url), report.title});
  return PageAnswers{reply, PageAddressText(choice, host, reply)};
}
