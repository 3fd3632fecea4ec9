#include "near_name.h"

#include <algorithm>

#include "platform/ascii.h"

namespace {

// The optimal string alignment distance: insertions, deletions,
// substitutions and swaps of two neighbours, each one edit.
std::size_t EditDistance(const std::string& a, const std::string& b) {
  const std::size_t n = a.size(), m = b.size();
  std::vector<std::vector<std::size_t>> d(n + 1, std::vector<std::size_t>(m + 1));
  for (std::size_t i = 0; i <= n; ++i) d[i][0] = i;
  for (std::size_t j = 0; j <= m; ++j) d[0][j] = j;
  for (std::size_t i = 1; i <= n; ++i)
    for (std::size_t j = 1; j <= m; ++j) {
      const std::size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
    }
  return d[n][m];
}

// Names of the browser list are short; longer ones are no typing slips.
constexpr std::size_t kLongestCompared = 256;

}  // namespace

std::optional<std::string> NearName(const std::string& name,
                                    const std::vector<std::string>& offered) {
  if (name.size() > kLongestCompared) return std::nullopt;
  const std::string asked = ascii::Lower(name);
  std::optional<std::string> best;
  std::size_t best_distance = 0;
  for (const std::string& candidate : offered) {
    if (candidate.size() > kLongestCompared) continue;
    const std::size_t distance = EditDistance(asked, ascii::Lower(candidate));
    const std::size_t allowed = std::min<std::size_t>(
        3, std::max<std::size_t>(1, std::max(name.size(), candidate.size()) / 5));
    if (distance == 0 || distance > allowed) continue;
    if (!best || distance < best_distance) {
      best = candidate;
      best_distance = distance;
    }
  }
  return best;
}
