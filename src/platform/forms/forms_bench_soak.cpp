/*
 * Paces a timer for a soak run from a plan read once from KORVALIN_BENCH_SOAK. NextInterval gives
 * the interval for the timer's next expiry. AfterExpiry, called after each expiry, counts it in
 * the file-wide expiries and sets that interval. Every timer that calls them shares the one
 * counter.
 */
#include "platform/forms/forms_bench_soak.h"

#include <QTimer>
#include <cstdio>
#include <cstdlib>

namespace bench_soak {
namespace {

constexpr int kPauseMs = 2000;

struct Plan {
  bool on = false;
  long warmup = 0;
  long total = 0;
};

const Plan& ThePlan() {
  static const Plan plan = [] {
    Plan p;
    const char* text = std::getenv("KORVALIN_BENCH_SOAK");
    // The plan is on only when the text holds two numbers with 0 < warmup < total, e.g. "100,500";
    // any other text, or none, leaves it off.
    if (text != nullptr && std::sscanf(text, "%ld,%ld", &p.warmup, &p.total) == 2 && 0 < p.warmup &&
        p.warmup < p.total)
      p.on = true;
    return p;
  }();
  return plan;
}

long expiries = 0;

}  // namespace

int NextInterval(unsigned own_interval) {
  const Plan& plan = ThePlan();
  if (!plan.on || expiries >= plan.total) return static_cast<int>(own_interval);
  // Until total expiries are counted the timer runs back to back, except that the count equal to
  // warmup gets the pause.
  return expiries == plan.warmup ? kPauseMs : 0;
}

void AfterExpiry(QTimer& timer, unsigned own_interval) {
  const Plan& plan = ThePlan();
  if (!plan.on || expiries >= plan.total) return;
  ++expiries;
  if (expiries == plan.warmup || expiries == plan.total) {
    std::puts(expiries == plan.warmup ? "before" : "after");
    std::fflush(stdout);
  }
  timer.setInterval(NextInterval(own_interval));
}

}  // namespace bench_soak
