// WinExec: starts a program from a command line, without a shell. On
// Windows it is kernel32's own, with user32's show modes.
#pragma once

// The results of WinExec below 32, as kernel32 gives them (the last is
// ours alone, for every other failure on Linux).
enum WinExecError : unsigned {
  kExecOutOfResources = 0,
  kExecFileNotFound = 2,
  kExecPathNotFound = 3,
  kExecAccessDenied = 5,
  kExecNotEnoughMemory = 8,
  kExecBadFormat = 11,
  kExecGeneralFailure = 31,
};

#ifdef _WIN32
#include <windows.h>
#else

#include <string>
#include <vector>

// The show mode of the start attempt; on Linux every show mode starts a
// program the same way (see WinExec). The others live with ShowWindow in
// forms.h.
constexpr unsigned SW_SHOWMINNOACTIVE = 7;

// What WinExec gives when the program was started.
constexpr unsigned kExecStarted = 33;

// The words of `command_line`: split at blanks (spaces and tabs); a pair of
// double quotes groups the blanks between them into one word and is itself
// dropped (`a"b c"d` is the one word `ab cd`, `""` the empty word). There is
// no escape character.
std::vector<std::string> SplitCommandLine(const char* command_line);

// Starts the program named by the first word, looked up on PATH, with all
// words as its argv. Gives kExecStarted, or a code below 32 when it could
// not be started (nothing to start: kExecFileNotFound).
//
// "Minimised and not activated" is as close as Linux has it: the program
// gets /dev/null as stdin and a session of its own, so it can neither read
// from nor take over our terminal; its other descriptors beyond stderr are
// closed and its signal mask and dispositions are the defaults. Every show
// mode is treated alike.
//
// Started programs are reaped without a SIGCHLD handler: each call first
// collects, without waiting, every program an earlier call started that has
// ended since. So at most the programs that ended since the last call wait
// as zombies, however many calls are made.
unsigned WinExec(const char* command_line, unsigned show);

#endif  // _WIN32

// True when WinExec would find no file at all to run for `command_line`
// (its first word missing on PATH, or missing where it names a path), so
// that it could only fail with its "file not found". Anything else may
// start a program.
bool WinExecFindsNothing(const char* command_line);
