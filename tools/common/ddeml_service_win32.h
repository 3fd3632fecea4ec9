// One DDE service with one topic on the system's DDEML, as the tools'
// Windows servers offer it. DDEML binds an instance to the
// thread that makes it and delivers its transactions through that thread's
// messages, so the service is offered, served and withdrawn on one thread.
#pragma once

#include <windows.h>
// DDEML needs the types of <windows.h> first.
#include <ddeml.h>

#include <string>

namespace ddeml_service {

struct Handlers {
  // A request for `item` in `format` on `conv`: the answer's data (see
  // Answer), CBR_BLOCK to put it off, or null to refuse it.
  HDDEDATA (*request)(HCONV conv, HSZ item, UINT format) = nullptr;
  // The conversation `conv` has ended. May be left null.
  void (*disconnected)(HCONV conv) = nullptr;
};

// Starts a DDE instance on the calling thread and registers `service`,
// accepting conversations on `topic` only. False, with the reason on stderr
// after "`program`: ", when it cannot.
bool Offer(const char* program, const std::string& service, const char* topic, Handlers handlers);

// The running instance, for calls such as DdeEnableCallback.
DWORD Instance();

// The data of an answer: `bytes` as they are, for `item` in `format`.
HDDEDATA Answer(const std::string& bytes, HSZ item, UINT format);

// Dispatches the calling thread's messages, and with them the DDE
// transactions, until Stop is called for this thread.
void Serve();

// Ends Serve on `thread` (any thread may call it, a console control handler
// too).
void Stop(DWORD thread);

// Unregisters the service, so no new conversation reaches it, and ends the
// instance with its conversations.
void Withdraw();

}  // namespace ddeml_service
