// synthetic-delegated [RECORDS]: the made-up delegated statistics file on
// standard output, for measuring korvalin-region as a whole process.
#include <cstdio>
#include <cstdlib>

#include "synthetic_delegated.h"

int main(int argc, char** argv) {
  const int records = argc > 1 ? std::atoi(argv[1]) : 30000;
  const std::string text = SyntheticDelegatedFile(records);
  std::fwrite(text.data(), 1, text.size(), stdout);
  return 0;
}
