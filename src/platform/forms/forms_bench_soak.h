// Only in the soak build of the program (KORVALIN_BENCH_SOAK defined),
// never in the product: KORVALIN_BENCH_SOAK=WARMUP,TOTAL in the environment
// runs the first TOTAL expiries of the timer back to back, pauses 2 s after
// the WARMUP-th, writes the line "before" to stdout there and the line
// "after" once TOTAL are done, then lets the timer keep its own interval.
// A soak takes the process's measure at the two lines.
#pragma once

class QTimer;

namespace bench_soak {

// The interval for `timer`'s next expiry, given its own.
int NextInterval(unsigned own_interval);

// Counts one expiry and sets the interval of the next one.
void AfterExpiry(QTimer& timer, unsigned own_interval);

}  // namespace bench_soak
