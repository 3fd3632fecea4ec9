// What kernel32's WinExec would find to run, asked without starting it.
#include <windows.h>

#include <string>

#include "platform/winexec.h"

namespace {

// The program part of a command line as the system reads it: up to the
// first blank, or between the quotes that open it.
std::string ProgramOf(const char* command_line) {
  std::string text = command_line;
  if (!text.empty() && text[0] == '"') return text.substr(1, text.find('"', 1) - 1);
  return text.substr(0, text.find_first_of(" \t"));
}

}  // namespace

bool WinExecFindsNothing(const char* command_line) {
  const std::string program = ProgramOf(command_line);
  if (program.empty()) return true;
  char found[MAX_PATH];
  // The process's own search path, with ".exe" for a name without one.
  return SearchPathA(nullptr, program.c_str(), ".exe", MAX_PATH, found, nullptr) == 0;
}
