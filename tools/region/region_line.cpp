#include "region_line.h"

#include "decimal_text.h"
#include "delegated_line.h"
#include "ipv4_text.h"
#include "quoted_piece.h"

namespace {

constexpr std::string_view kBlanks = " \t\r";

std::string_view Trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

RegionLine Run(AddressRun run) { return {RegionLine::Kind::kRun, run, {}}; }
RegionLine Error(std::string text) { return {RegionLine::Kind::kError, {}, std::move(text)}; }

std::optional<int> PrefixLength(std::string_view text) {
  const std::optional<std::uint64_t> value = ParseDecimal(text, 0, 32);
  if (!value) return std::nullopt;
  return static_cast<int>(*value);
}

RegionLine Block(std::string_view text) {
  const std::size_t slash = text.find('/');
  const std::optional<std::uint32_t> base = ParseDottedQuad(text.substr(0, slash));
  if (!base)
    return Error(QuotedPiece(text.substr(0, slash)) + " before the \"/\" is no dotted quad");
  const std::optional<int> prefix = PrefixLength(text.substr(slash + 1));
  if (!prefix)
    return Error(QuotedPiece(text.substr(slash + 1)) +
                 " after the \"/\" is no prefix length from 0 to 32");
  const std::uint64_t size = std::uint64_t{1} << (32 - *prefix);
  const std::uint64_t first = *base & ~(size - 1);
  // Whether 10.1.2.3/8 means 10.0.0.0/8 or a mistake is not sure, and the
  // difference may be millions of addresses: the writer says which.
  if (first != *base)
    return Error(DottedQuad(*base) + " is not the first address of a /" + std::to_string(*prefix) +
                 " block: write " + DottedQuad(static_cast<std::uint32_t>(first)) + "/" +
                 std::to_string(*prefix) +
                 " for that block, or the addresses meant as a range (first-last)");
  return Run({*base, *base + size});
}

RegionLine Range(std::string_view text) {
  const std::size_t dash = text.find('-');
  const std::string_view from_text = Trimmed(text.substr(0, dash));
  const std::string_view to_text = Trimmed(text.substr(dash + 1));
  const std::optional<std::uint32_t> from = ParseDottedQuad(from_text);
  if (!from) return Error(QuotedPiece(from_text) + " before the \"-\" is no dotted quad");
  const std::optional<std::uint32_t> to = ParseDottedQuad(to_text);
  if (!to) return Error(QuotedPiece(to_text) + " after the \"-\" is no dotted quad");
  if (*to < *from)
    return Error("the range ends at " + DottedQuad(*to) + ", before it starts at " +
                 DottedQuad(*from));
  return Run({*from, std::uint64_t{*to} + 1});
}

}  // namespace

RegionLine ReadRegionLine(std::string_view line, const std::optional<std::string>& country) {
  const std::string_view text = Trimmed(line.substr(0, line.find('#')));
  if (text.empty()) return {};
  if (IsDelegatedLine(text)) {
    const DelegatedLine record = ReadDelegatedLine(text, country);
    switch (record.kind) {
      case DelegatedLine::Kind::kHeader:
        return {};
      case DelegatedLine::Kind::kTaken:
        return Run(record.run);
      case DelegatedLine::Kind::kPassedOver:
        return {RegionLine::Kind::kPassedOver, {}, {}};
      case DelegatedLine::Kind::kError:
        break;
    }
    return Error(record.error);
  }
  if (text.find('/') != std::string_view::npos) return Block(text);
  if (text.find('-') != std::string_view::npos) return Range(text);
  const std::optional<std::uint32_t> address = ParseDottedQuad(text);
  if (!address)
    return Error(QuotedPiece(text) +
                 " is no block (10.0.0.0/8), range (10.0.0.0-10.0.3.255) or address (10.1.2.3)");
  return Run({*address, std::uint64_t{*address} + 1});
}
