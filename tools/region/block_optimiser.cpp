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
constexpr int kFull = -2;   // holds addresses of the set only

// A visited prefix: it holds addresses of the set and others.
struct Node {
  std::uint32_t base;
  int prefix;
  int child[2];           // node index, kEmpty or kFull
  std::size_t decisions;  // where its decisions for budgets 1.. start
  int most_useful;        // the budget beyond which more blocks cost nothing
};

class Optimiser {
 public:
  Optimiser(const std::vector<AddressRun>& merged, int most_blocks, Weights weights)
      : runs_(merged), most_blocks_(most_blocks), weights_(weights) {}

  BlockChoice Solve() {
    BlockChoice choice;
    const std::uint64_t inside = AddressTotal(runs_);
    if (inside == 0) return choice;
    if (inside == kAddressCount) {
      choice.blocks.push_back({0, 0});
      return choice;
    }
    std::vector<std::uint64_t> costs;
    const int root = Visit(0, 0, 0, runs_.size(), inside, costs);
    // The fewest blocks that reach the least cost.
    int budget = static_cast<int>(costs.size()) - 1;
    while (budget > 0 && costs[budget - 1] == costs[budget]) --budget;
    choice.cost = costs[budget];
    EmitNode(root, budget, choice.blocks);
    return choice;
  }

 private:
  // Visits the prefix base/prefix, which holds `inside` addresses of the
  // set, from runs_[first, last) (the runs that meet it); fills `costs` with
  // its least cost for each budget and gives its node's index.
  int Visit(std::uint32_t base, int prefix, std::size_t first, std::size_t last,
            std::uint64_t inside, std::vector<std::uint64_t>& costs) {
    const std::uint64_t size = std::uint64_t{1} << (32 - prefix);
    const std::uint64_t half = size / 2;
    Node node{base, prefix, {kEmpty, kEmpty}, 0, 0};
    std::vector<std::uint64_t> halves[2];
    for (int side = 0; side < 2; ++side) {
      const std::uint64_t begin = std::uint64_t{base} + side * half, end = begin + half;
      std::size_t from = first;
      while (from < last && runs_[from].end <= begin) ++from;
      std::size_t to = from;
      std::uint64_t held = 0;
      for (; to < last && runs_[to].begin < end; ++to)
        held += std::min(end, runs_[to].end) - std::max(begin, runs_[to].begin);
      if (held == 0) {
        node.child[side] = kEmpty;
        halves[side] = {0};
      } else if (held == half) {
        node.child[side] = kFull;
        halves[side] = {weights_.false_outside * half, 0};
      } else {
        node.child[side] =
            Visit(static_cast<std::uint32_t>(begin), prefix + 1, from, to, held, halves[side]);
      }
    }

    // More blocks than both halves can use cost no less than those.
    const int useful =
        std::min<int>(most_blocks_, static_cast<int>(halves[0].size() - 1 + halves[1].size() - 1));
    const std::uint64_t whole = weights_.false_inside * (size - inside);
    costs.assign(useful + 1, 0);
    costs[0] = weights_.false_outside * inside;
    node.decisions = decisions_.size();
    node.most_useful = useful;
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

  void EmitChild(int child, std::uint32_t base, int prefix, int budget,
                 std::vector<CidrBlock>& blocks) const {
    if (budget == 0 || child == kEmpty) return;
    if (child == kFull)
      blocks.push_back({base, prefix});
    else
      EmitNode(child, budget, blocks);
  }

  // Writes the blocks of node `index`'s best choice for `budget`.
  void EmitNode(int index, int budget, std::vector<CidrBlock>& blocks) const {
    const Node& node = nodes_[index];
    budget = std::min(budget, node.most_useful);
    if (budget == 0) return;
    const std::uint8_t decision = decisions_[node.decisions + budget - 1];
    if (decision == kWhole) {
      blocks.push_back({node.base, node.prefix});
      return;
    }
    const std::uint32_t half = static_cast<std::uint32_t>(std::uint64_t{1} << (31 - node.prefix));
    EmitChild(node.child[0], node.base, node.prefix + 1, decision, blocks);
    EmitChild(node.child[1], node.base + half, node.prefix + 1, budget - decision, blocks);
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
