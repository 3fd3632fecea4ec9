#include "block_optimiser.h"

#include <algorithm>
#include <limits>

static_assert(kMostWeight * kAddressCount * 4 < std::numeric_limits<std::uint64_t>::max(),
              "a cost and the sum of two must fit in 64 bits");

namespace {

constexpr std::uint8_t kWhole = 255;  // the decision: the prefix's block itself
static_assert(kMostBlocks < kWhole, "a budget split must fit beside kWhole");

// A child of a visited prefix that needs no visit of its own.
constexpr int kEmpty = -1;  // holds no address of the set
constexpr int kFull = -2;   // its addresses of the set are one aligned block

// A visited prefix: both its halves hold addresses of the set, and it holds
// others too. A prefix with one empty half is never visited: its block
// calls more addresses inside than the half's does and writes nothing the
// half could not, so its costs and choices are the other half's, and the
// visit goes straight down to where the set's addresses part. That keeps
// the nodes fewer than the blocks that write the set exactly.
struct Node {
  std::uint32_t base;
  int child[2];              // node index, kEmpty or kFull
  std::uint8_t prefix;       // 0 to 31
  std::uint8_t most_useful;  // the budget beyond which more blocks cost nothing
  std::size_t decisions;     // where its decisions for budgets 1.. start
};

// The runs of `runs` that meet [begin, end): those from `first` on whose
// end is past `begin`, up to the first that starts at or after `end`.
struct Meeting {
  std::size_t from, to;
  std::uint64_t held;  // the set's addresses in [begin, end)
};

Meeting RunsMeeting(const std::vector<AddressRun>& runs, std::size_t first, std::size_t last,
                    std::uint64_t begin, std::uint64_t end) {
  Meeting meeting{first, first, 0};
  while (meeting.from < last && runs[meeting.from].end <= begin) ++meeting.from;
  for (meeting.to = meeting.from; meeting.to < last && runs[meeting.to].begin < end; ++meeting.to)
    meeting.held += std::min(end, runs[meeting.to].end) - std::max(begin, runs[meeting.to].begin);
  return meeting;
}

// The smallest aligned block that holds the set's addresses in
// [begin, end), from the runs `meeting` gives (at least one).
CidrBlock Enclosing(const std::vector<AddressRun>& runs, const Meeting& meeting,
                    std::uint64_t begin, std::uint64_t end) {
  const std::uint64_t low = std::max(begin, runs[meeting.from].begin);
  const std::uint64_t high = std::min(end, runs[meeting.to - 1].end) - 1;
  int prefix = 32;
  while (prefix > 0 && (low >> (32 - prefix)) != (high >> (32 - prefix))) --prefix;
  const std::uint64_t size = std::uint64_t{1} << (32 - prefix);
  return {static_cast<std::uint32_t>(low & ~(size - 1)), prefix};
}

class Optimiser {
 public:
  Optimiser(const std::vector<AddressRun>& merged, int most_blocks, Weights weights)
      : runs_(merged), most_blocks_(most_blocks), weights_(weights) {}

  BlockChoice Solve() {
    BlockChoice choice;
    if (runs_.empty()) return choice;
    const Meeting all = RunsMeeting(runs_, 0, runs_.size(), 0, kAddressCount);
    const CidrBlock root = Enclosing(runs_, all, 0, kAddressCount);
    if (all.held == root.Size()) {
      choice.blocks.push_back(root);
      return choice;
    }
    // The visited prefixes and the blocks that write the set exactly are a
    // binary tree and its leaves: one node fewer than those blocks.
    nodes_.reserve(ExactBlockCount(runs_) - 1);
    std::vector<std::uint64_t> costs;
    const int index = Visit(root, all, costs);
    // The fewest blocks that reach the least cost.
    int budget = static_cast<int>(costs.size()) - 1;
    while (budget > 0 && costs[budget - 1] == costs[budget]) --budget;
    choice.cost = costs[budget];
    EmitNode(index, budget, choice.blocks);
    return choice;
  }

 private:
  // Visits `block`, which holds `meeting.held` addresses of the set, from
  // the runs `meeting` gives, in both its halves; fills `costs` with its
  // least cost for each budget and gives its node's index.
  int Visit(const CidrBlock& block, const Meeting& meeting, std::vector<std::uint64_t>& costs) {
    const std::uint64_t size = block.Size();
    const std::uint64_t half = size / 2;
    Node node{block.base, {kEmpty, kEmpty}, static_cast<std::uint8_t>(block.prefix), 0, 0};
    std::vector<std::uint64_t> halves[2];
    for (int side = 0; side < 2; ++side) {
      const std::uint64_t begin = std::uint64_t{block.base} + side * half, end = begin + half;
      const Meeting part = RunsMeeting(runs_, meeting.from, meeting.to, begin, end);
      if (part.held == 0) {
        node.child[side] = kEmpty;
        halves[side] = {0};
        continue;
      }
      const CidrBlock inner = Enclosing(runs_, part, begin, end);
      if (part.held == inner.Size()) {
        node.child[side] = kFull;
        halves[side] = {weights_.false_outside * part.held, 0};
      } else {
        node.child[side] = Visit(inner, part, halves[side]);
      }
    }

    // More blocks than both halves can use cost no less than those.
    const int useful =
        std::min<int>(most_blocks_, static_cast<int>(halves[0].size() - 1 + halves[1].size() - 1));
    const std::uint64_t whole = weights_.false_inside * (size - meeting.held);
    costs.assign(useful + 1, 0);
    costs[0] = weights_.false_outside * meeting.held;
    node.decisions = decisions_.size();
    node.most_useful = static_cast<std::uint8_t>(useful);
    decisions_.resize(decisions_.size() + useful);
    for (int budget = 1; budget <= useful; ++budget) {
      std::uint64_t best = whole;
      std::uint8_t decision = kWhole;
      // Each half gets no more than it can use, so the loop is short
      // where a half is.
      const int right_most = static_cast<int>(halves[1].size()) - 1;
      const int left_most = std::min(budget, static_cast<int>(halves[0].size()) - 1);
      for (int left = std::max(0, budget - right_most); left <= left_most; ++left) {
        const std::uint64_t split = halves[0][left] + halves[1][budget - left];
        if (split < best) {
          best = split;
          decision = static_cast<std::uint8_t>(left);
        }
      }
      costs[budget] = best;
      decisions_[node.decisions + budget - 1] = decision;
    }
    nodes_.push_back(node);
    return static_cast<int>(nodes_.size()) - 1;
  }

  // The half [begin, end) of a node: a full child is the one block that
  // holds its addresses of the set, found again among the runs.
  void EmitChild(int child, std::uint64_t begin, std::uint64_t end, int budget,
                 std::vector<CidrBlock>& blocks) const {
    if (budget == 0 || child == kEmpty) return;
    if (child != kFull) return EmitNode(child, budget, blocks);
    const auto first = std::partition_point(
        runs_.begin(), runs_.end(), [&](const AddressRun& run) { return run.end <= begin; });
    const Meeting part = RunsMeeting(runs_, static_cast<std::size_t>(first - runs_.begin()),
                                     runs_.size(), begin, end);
    blocks.push_back(Enclosing(runs_, part, begin, end));
  }

  // Writes the blocks of node `index`'s best choice for `budget`.
  void EmitNode(int index, int budget, std::vector<CidrBlock>& blocks) const {
    const Node& node = nodes_[index];
    budget = std::min<int>(budget, node.most_useful);
    if (budget == 0) return;
    const std::uint8_t decision = decisions_[node.decisions + budget - 1];
    if (decision == kWhole) {
      blocks.push_back({node.base, node.prefix});
      return;
    }
    const std::uint64_t half = std::uint64_t{1} << (31 - node.prefix);
    const std::uint64_t middle = node.base + half;
    EmitChild(node.child[0], node.base, middle, decision, blocks);
    EmitChild(node.child[1], middle, middle + half, budget - decision, blocks);
  }

  const std::vector<AddressRun>& runs_;
  const int most_blocks_;
  const Weights weights_;
  std::vector<Node> nodes_;
  std::vector<std::uint8_t> decisions_;
};

}  // namespace

BlockChoice BestBlocks(const std::vector<AddressRun>& merged, int most_blocks, Weights weights) {
  return Optimiser(merged, most_blocks, weights).Solve();
}
