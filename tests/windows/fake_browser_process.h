// fake-browser.exe run by a test: started with the given options, waited for
// until it says "ready", ended with the test.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

// The directory of the running test program, where the build puts the
// programs the tests start (see tests/windows/CMakeLists.txt).
inline std::string TestProgramDir() {
  char path[MAX_PATH];
  DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string dir(path, length);
  return dir.substr(0, dir.find_last_of("\\/") + 1);
}

// One argument as the C run-time's command-line parser reads it back:
// quoted, with quotes and the backslashes before them escaped.
inline std::string QuoteArgument(const std::string& arg) {
  std::string quoted = "\"";
  size_t backslashes = 0;
  for (char c : arg) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    quoted.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
    backslashes = 0;
    quoted += c;
  }
  quoted.append(backslashes * 2, '\\');
  return quoted + "\"";
}

class FakeBrowserProcess {
 public:
  explicit FakeBrowserProcess(const std::vector<std::string>& args) {
    std::string command = "\"" + TestProgramDir() + "fake-browser.exe\"";
    for (const std::string& arg : args) command += " " + QuoteArgument(arg);
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    HANDLE write_end = nullptr;
    CreatePipe(&output_, &write_end, &inherit, 0);
    SetHandleInformation(output_, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = write_end;
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    PROCESS_INFORMATION process = {};
    if (CreateProcessA(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                       &startup, &process)) {
      process_ = process.hProcess;
      CloseHandle(process.hThread);
    }
    CloseHandle(write_end);
  }
  ~FakeBrowserProcess() {
    if (process_ != nullptr) {
      TerminateProcess(process_, 0);
      WaitForSingleObject(process_, 5000);
      CloseHandle(process_);
    }
    CloseHandle(output_);
  }
  FakeBrowserProcess(const FakeBrowserProcess&) = delete;
  FakeBrowserProcess& operator=(const FakeBrowserProcess&) = delete;

  // True once the program has printed "ready"; false when it ended first.
  bool WaitReady() {
    std::string seen;
    char byte;
    DWORD got = 0;
    while (seen.find("ready") == std::string::npos && ReadFile(output_, &byte, 1, &got, nullptr) &&
           got == 1)
      seen += byte;
    return seen.find("ready") != std::string::npos;
  }

 private:
  HANDLE process_ = nullptr;
  HANDLE output_ = nullptr;
};
