// A program for the start attempt's tests: it notes how it was started (its
// command line and the show mode it was given) in the file that
// KORVALIN_START_PROBE_LOG names, one line each start, and exits.
#include <windows.h>

#include <cstdio>
#include <cstdlib>

int main() {
  const char* log = std::getenv("KORVALIN_START_PROBE_LOG");
  if (log == nullptr) return 2;
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  GetStartupInfoA(&startup);
  int show = (startup.dwFlags & STARTF_USESHOWWINDOW) ? startup.wShowWindow : -1;
  FILE* out = std::fopen(log, "a");
  if (out == nullptr) return 1;
  std::fprintf(out, "show=%d command=%s\n", show, GetCommandLineA());
  std::fclose(out);
  return 0;
}
