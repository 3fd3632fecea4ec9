#include "delegated_line.h"

#include <vector>

#include "decimal_text.h"
#include "ipv4_text.h"
#include "platform/ascii.h"
#include "quoted_piece.h"

namespace {

constexpr std::size_t kRecordFields = 7;

std::vector<std::string_view> Fields(std::string_view line) {
  std::vector<std::string_view> fields;
  std::size_t at = 0;
  while (true) {
    const std::size_t bar = line.find('|', at);
    fields.push_back(line.substr(at, bar == std::string_view::npos ? bar : bar - at));
    if (bar == std::string_view::npos) return fields;
    at = bar + 1;
  }
}

bool IsVersion(std::string_view field) {
  if (field.empty()) return false;
  for (char c : field)
    if (!ascii::IsDigit(c) && c != '.') return false;
  return true;
}

DelegatedLine Error(std::string text) { return {DelegatedLine::Kind::kError, {}, std::move(text)}; }

}  // namespace

bool IsDelegatedLine(std::string_view line) { return line.find('|') != std::string_view::npos; }

DelegatedLine ReadDelegatedLine(std::string_view line, const std::optional<std::string>& country) {
  const std::vector<std::string_view> fields = Fields(line);
  if (IsVersion(fields[0])) return {DelegatedLine::Kind::kHeader, {}, {}};
  if (fields.size() >= 6 && fields[1] == "*" && fields[5] == "summary")
    return {DelegatedLine::Kind::kHeader, {}, {}};
  if (fields.size() < kRecordFields)
    return Error(
        "a delegated statistics record has at least 7 fields separated by \"|\", "
        "this line " +
        std::to_string(fields.size()));
  if (!country)
    return Error(
        "a delegated statistics record: say which country's records to take with "
        "--country CC");
  if (fields[2] != "ipv4" || !ascii::EqualNoCase(fields[1], *country) ||
      !(fields[6] == "allocated" || fields[6] == "assigned"))
    return {DelegatedLine::Kind::kPassedOver, {}, {}};
  const std::optional<std::uint32_t> start = ParseDottedQuad(fields[3]);
  if (!start)
    return Error("the start of an ipv4 record, " + QuotedPiece(fields[3]) + ", is no dotted quad");
  const std::optional<std::uint64_t> count = ParseDecimal(fields[4], 1, kAddressCount - *start);
  if (!count)
    return Error("the count of an ipv4 record, " + QuotedPiece(fields[4]) +
                 ", is no number of addresses from 1 to the end of the address space");
  return {DelegatedLine::Kind::kTaken, {*start, *start + *count}, {}};
}
