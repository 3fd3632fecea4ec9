#include "region_report.h"

#include <algorithm>

#include "ipv4_text.h"

namespace {

std::string Count(std::uint64_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

std::string Piece(const AddressRun& run) {
  const std::string first = DottedQuad(static_cast<std::uint32_t>(run.begin));
  if (run.Size() == 1) return first + " (1 address)";
  return first + " to " + DottedQuad(static_cast<std::uint32_t>(run.end - 1)) + " (" +
         Count(run.Size(), "address", "addresses") + ")";
}

// The `most` largest of `pieces`, the largest first and of equal size the
// lower first, chosen without copying or sorting them all: a region of
// millions of runs can leave millions of pieces out.
std::vector<AddressRun> Largest(const std::vector<AddressRun>& pieces, std::size_t most) {
  const auto larger = [](const AddressRun& a, const AddressRun& b) { return a.Size() > b.Size(); };
  std::vector<AddressRun> largest;
  for (const AddressRun& piece : pieces) {
    if (largest.size() == most && !larger(piece, largest.back())) continue;
    // After the last of its size, so that of equal size the lower stays first.
    largest.insert(std::upper_bound(largest.begin(), largest.end(), piece, larger), piece);
    if (largest.size() > most) largest.pop_back();
  }
  return largest;
}

std::string Misjudged(const char* what, const char* verdict,
                      const std::vector<AddressRun>& pieces) {
  if (pieces.empty()) return "  " + std::string(what) + ": none\n";
  std::string text = "  " + std::string(what) + ": " +
                     Count(AddressTotal(pieces), "address", "addresses") + " in " +
                     Count(pieces.size(), "piece", "pieces") + ", which Korvalin calls " + verdict;
  text += pieces.size() > kLargestPieces ? "; the largest:\n" : ":\n";
  for (const AddressRun& piece : Largest(pieces, kLargestPieces))
    text += "    " + Piece(piece) + "\n";
  return text;
}

}  // namespace

std::string RegionReportText(const RegionOutcome& outcome) {
  std::string text = "Read " + Count(outcome.ranges_read, "range", "ranges");
  if (outcome.passed_over > 0)
    text += "; passed over " + Count(outcome.passed_over, "delegated record", "delegated records") +
            " of other countries, types or statuses";
  text += ".\n";
  text += "The region: " + Count(AddressTotal(outcome.region), "address", "addresses") + " in " +
          Count(outcome.region.size(), "run", "separate runs") + "; written exactly it takes " +
          Count(outcome.exact_blocks, "block", "blocks") + ".\n";
  text += "Wrote " + Count(outcome.written.blocks.size(), "block", "blocks") + " (at most " +
          std::to_string(outcome.most_blocks) + ")";
  if (outcome.Exact()) return text + ": exactly the region, nothing misjudged.\n";
  text += ", the least cost at " + std::to_string(outcome.weights.false_inside) +
          " for each address called inside wrongly and " +
          std::to_string(outcome.weights.false_outside) +
          " for each left outside wrongly: " + std::to_string(outcome.written.cost) + ".\n";
  text += "Misjudged:\n";
  text += Misjudged("outside the region, called inside", "inside", outcome.called_inside);
  text += Misjudged("in the region, left outside", "outside", outcome.left_outside);
  return text;
}
