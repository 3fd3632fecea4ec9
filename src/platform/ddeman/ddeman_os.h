// What the DDE client component needs of a DDE management library: one
// implementation on our local DDE (ddeman_posix.cpp), one on the system's
// DDEML (ddeman_win32.cpp).
#pragma once

#include <memory>
#include <vector>

#include "platform/ddeman.h"
#include "platform/ddeml.h"
#include "platform/sysutils.h"

namespace ddeman_os {

// A plain client instance, which serves nothing; 0 when none could be made.
DdeInstId StartClient();
void EndClient(DdeInstId inst);

// The handle of an ANSI name, or null. The system's DDEML gives the empty
// name no handle: it stands for "any".
DdeStringHandle MakeName(DdeInstId inst, const AnsiString& name);

// A conversation in the ANSI code page, or null when no server takes it.
DdeConvHandle Connect(DdeInstId inst, DdeStringHandle service, DdeStringHandle topic);

// The format the server named for the conversation, or 0.
unsigned ConvFormat(DdeConvHandle conv);

// A synchronous request: a new buffer with the reply's bytes followed by one
// NUL, or null when there is no reply. Raises EOutOfMemory when the buffer
// cannot be made.
std::unique_ptr<char[]> Request(DdeInstId inst, DdeConvHandle conv, DdeStringHandle item,
                                unsigned format, unsigned timeout_ms);

// An error of the library that a conversation step can end with, and what
// it says of the step; every error not listed is TDdeOutcome::kOther.
struct LibraryError {
  unsigned error;
  TDdeOutcome outcome;
};
extern const std::vector<LibraryError> kLibraryErrors;

}  // namespace ddeman_os
