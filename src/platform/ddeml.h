// The DDE management library: a real, local DDE between the programs of one
// user, over Unix stream sockets.
//
// Its shape follows the DDE management library of the original platform
// (an instance, string handles, connect / request / disconnect, and for
// servers a name service and a callback), with types of our own.
//
// How it works. A server instance listens on one socket in the user's
// rendezvous directory (see dde/dde_rendezvous.h) and registers the service
// names it offers, which it publishes beside its socket (dde/dde_names_file.h).
// DdeConnect asks the live instances that may offer the service in turn,
// oldest first, whether they take a service and topic; the first that
// accepts gives the conversation. Names compare case-insensitively (ASCII) and are
// passed on unchanged; the empty service name reaches no server, since there
// are no wildcard connects. Sockets of dead servers are removed as they are
// met. Both sides refuse a peer of another uid. doc/dde-wire.md gives the
// wire format.
//
// Threads. Every instance belongs to the thread that uses it; instances of
// different threads may run at once, so a server and its client can live in
// one process.
//
// On Windows the DDE management library is the system's own: this header
// then gives its handle types the names the DDE client component uses.
#pragma once

#ifdef _WIN32
#include <windows.h>
// The system's DDEML, not this file.
#include <ddeml.h>

using DdeInstId = DWORD;
using DdeStringHandle = HSZ;
using DdeConvHandle = HCONV;
#else

#include <signal.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "platform/sysutils.h"

using DdeInstId = std::uint32_t;
// Opaque handles; a handle is never reused, so a stale one is only refused.
using DdeStringHandle = struct DdeStringHandleTag*;
using DdeConvHandle = struct DdeConvHandleTag*;

// Code pages of string handles; only the ANSI one is supported (names are
// bytes).
constexpr int CP_WINANSI = 1004;

// Clipboard format of 8-bit text.
constexpr unsigned CF_TEXT = 1;

// Transaction types: the one a client sends, and the events a server's
// callback gets.
enum DdeTransactionType : unsigned {
  XTYP_CONNECT = 1,     // server: a client asks for service and topic
  XTYP_REQUEST = 2,     // client sends, server answers: data for an item
  XTYP_DISCONNECT = 3,  // server: the client ended the conversation
};

// Commands of DdeNameService.
enum DdeNameServiceCommand : unsigned { DNS_REGISTER = 1, DNS_UNREGISTER = 2 };

// DdeGetLastError codes.
enum DdeError : unsigned {
  DMLERR_NO_ERROR = 0,
  DMLERR_DLL_NOT_INITIALIZED,  // unknown instance
  DMLERR_INVALIDPARAMETER,     // unknown handle, bad code page, name too long
  DMLERR_NO_CONV_ESTABLISHED,  // no server took the connect
  DMLERR_NOTPROCESSED,         // the server refused the request
  DMLERR_TIMEOUT,              // no answer within the time-out
  DMLERR_CONVERSATION_ENDED,   // the peer closed or sent what the wire forbids
  DMLERR_UNSAFE_RENDEZVOUS,    // the rendezvous directory failed its checks
  DMLERR_SYS_ERROR,            // a system call failed
  DMLERR_MEMORY_ERROR,
};

// How long DdeConnect waits for each instance to accept or refuse.
constexpr unsigned kDdeConnectTimeoutMs = 2000;

// What a client asks for in DdeConnect.
struct DdeConvContext {
  int CodePage = CP_WINANSI;
};

struct DdeConvInfo {
  unsigned Format;  // the data format the server names for requests, or 0
  bool Connected;   // false once either side ended the conversation
  AnsiString Service;
  AnsiString Topic;
};

// ---------------------------------------------------------------------------
// Server side: what the callback is told and what it answers.

struct DdeCallbackEvent {
  DdeTransactionType Type;
  DdeConvHandle Conv;  // this side's handle of the conversation
  AnsiString Service;
  AnsiString Topic;
  AnsiString Item;              // XTYP_REQUEST
  unsigned Format = 0;          // XTYP_REQUEST
  std::uint32_t RequestId = 0;  // XTYP_REQUEST: for DdePostReply after Later()
};

struct DdeAnswer {
  enum class Kind { kRefuse, kAccept, kLater };
  Kind kind = Kind::kRefuse;
  unsigned format = 0;  // XTYP_CONNECT: what DdeQueryConvInfo will name (0: none)
  AnsiString data;      // XTYP_REQUEST: the reply's bytes

  static DdeAnswer Refuse() { return {}; }
  static DdeAnswer Accept(unsigned format = 0) { return {Kind::kAccept, format, {}}; }
  static DdeAnswer Data(AnsiString bytes) { return {Kind::kAccept, 0, std::move(bytes)}; }
  // XTYP_REQUEST only: the answer comes later through DdePostReply, while the
  // instance goes on serving other conversations.
  static DdeAnswer Later() { return {Kind::kLater, 0, {}}; }
};

using DdeCallback = std::function<DdeAnswer(const DdeCallbackEvent& event)>;

// ---------------------------------------------------------------------------
// Instance and string handles.

// Makes an instance and stores its id in `inst`. `callback` may be empty for
// a client that serves nothing; `flags` must be 0 (a standard application).
// Gives DMLERR_NO_ERROR or an error code.
unsigned DdeInitialize(DdeInstId* inst, DdeCallback callback, unsigned flags);

// Ends the instance: its conversations, string handles and socket go.
bool DdeUninitialize(DdeInstId inst);

// The error of the instance's last failed call, then DMLERR_NO_ERROR.
unsigned DdeGetLastError(DdeInstId inst);

// A handle of the bytes of `text` (up to kMaxNameLength); null for another
// code page than CP_WINANSI, a longer text or an unknown instance.
DdeStringHandle DdeCreateStringHandle(DdeInstId inst, const char* text, int code_page);
bool DdeFreeStringHandle(DdeInstId inst, DdeStringHandle handle);
// The handle's text, or nothing for an unknown handle.
std::optional<AnsiString> DdeQueryString(DdeInstId inst, DdeStringHandle handle);
// Compares the two texts case-insensitively: < 0, 0 or > 0.
int DdeCmpStringHandles(DdeStringHandle a, DdeStringHandle b);
// How DDE names compare: byte by byte, ASCII letters case-insensitively, so
// a server can judge a topic as the library judges service names.
int DdeCompareNames(const AnsiString& a, const AnsiString& b);

// ---------------------------------------------------------------------------
// Client side.

// A conversation with the first live instance that accepts `service` and
// `topic`, or null (see DdeGetLastError). `context` may be null for the
// defaults.
DdeConvHandle DdeConnect(DdeInstId inst, DdeStringHandle service, DdeStringHandle topic,
                         const DdeConvContext* context);

bool DdeQueryConvInfo(DdeConvHandle conv, DdeConvInfo* info);

// A synchronous transaction; only XTYP_REQUEST exists. Gives the reply's N
// bytes followed by one NUL (N + 1 bytes), or nothing when the conversation
// is not open, the server refuses, no answer comes within `timeout_ms`, or
// the data cannot be given. Waits at most `timeout_ms`. A reply that comes
// after its time-out is dropped, never taken for a later request's answer;
// a conversation that breaks the wire format is ended.
std::optional<std::vector<char> > DdeClientTransaction(DdeConvHandle conv, DdeStringHandle item,
                                                       unsigned format, unsigned type,
                                                       unsigned timeout_ms);

// Ends the conversation (either side) and frees its handle.
bool DdeDisconnect(DdeConvHandle conv);

// ---------------------------------------------------------------------------
// Server side.

// Registers or unregisters a service name the instance offers. The first
// registration makes the instance's socket in the rendezvous directory
// (creating the directory when missing); it fails when the directory is
// unsafe or the instance has no callback. Connects for names the instance
// has not registered are refused without asking the callback.
bool DdeNameService(DdeInstId inst, DdeStringHandle service, unsigned command);

// Serves the instance's conversations for up to `timeout_ms` (-1: until
// something happens), calling the callback for each event, and returns
// after the first round of events or on a signal. `wait_mask`, when given,
// is the signal mask while waiting (as ppoll takes it), so a caller can keep
// its stop signals blocked everywhere else and still never miss one.
// Gives the number of events handled, or -1 for an unknown instance or a
// failed wait (EINTR included).
int DdeServe(DdeInstId inst, int timeout_ms, const sigset_t* wait_mask = nullptr);

// Sends the answer to a request the callback put off with Later(): data, or
// a refusal. False when the conversation has ended or the id is not
// pending.
bool DdePostReply(DdeConvHandle conv, std::uint32_t request_id, const DdeAnswer& answer);

#endif  // _WIN32
