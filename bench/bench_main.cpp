// Entry of korvalin-bench: the form library on Qt's offscreen platform (the
// status window's labels need it, a display does not), and a rendezvous
// directory of its own so that no benchmark meets the user's browsers.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "platform/forms.h"
#include "runtime_dir.h"

int main(int argc, char** argv) {
  PrivateRuntimeDir runtime;
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  Application->Initialize();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
