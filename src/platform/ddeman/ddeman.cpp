#include "platform/ddeman.h"

#include <new>

#include "platform/ddeman/ddeman_os.h"
#include "platform/winexec.h"

TDdeMgr::TDdeMgr() : inst_(ddeman_os::StartClient()) {}

TDdeMgr::~TDdeMgr() { ddeman_os::EndClient(inst_); }

TDdeMgr& DdeMgr() {
  static TDdeMgr manager;
  return manager;
}

namespace {

// Makes the manager during static initialisation, before main, on the
// thread that then runs the program's windows.
[[maybe_unused]] TDdeMgr& made_before_main = DdeMgr();

TDdeClientTrace* trace = nullptr;

// What the instance's last failed call came to.
TDdeOutcome LastFailure(DdeInstId inst) {
  const unsigned error = DdeGetLastError(inst);
  for (const ddeman_os::LibraryError& entry : ddeman_os::kLibraryErrors)
    if (entry.error == error) return entry.outcome;
  return TDdeOutcome::kOther;
}

// Tells the trace, if any, how a step ended; `done` says it succeeded, else
// the library is asked why.
void TraceConnect(DdeInstId inst, bool done) {
  if (trace) trace->Connected(done ? TDdeOutcome::kDone : LastFailure(inst));
}

}  // namespace

void SetDdeClientTrace(TDdeClientTrace* new_trace) { trace = new_trace; }

TDdeClientConv::TDdeClientConv(std::nullptr_t /*Owner*/) {}

TDdeClientConv::~TDdeClientConv() { CloseLink(); }

bool TDdeClientConv::SetLink(const AnsiString& Service, const AnsiString& Topic) {
  try {
    CloseLink();
    service_ = Service.c_str();
    topic_ = Topic.c_str();
    if (ConnectMode != ddeAutomatic) return true;
    if (OpenLink()) return true;
    service_.clear();
    topic_.clear();
    return false;
  } catch (const std::bad_alloc&) {
    throw EOutOfMemory();
  }
}

bool TDdeClientConv::OpenLink() {
  if (conv_ != nullptr) return true;
  try {
    if (service_.size() + 1 + topic_.size() + 1 > kCommandLineBuffer) {
      if (trace) trace->Connected(TDdeOutcome::kNameTooLong);
      return false;
    }
    DdeInstId inst = DdeMgr().InstId();
    service_handle_ = ddeman_os::MakeName(inst, service_);
    topic_handle_ = ddeman_os::MakeName(inst, topic_);
    if (!Connect()) {
      FreeNames();
      return false;
    }
    unsigned format = ddeman_os::ConvFormat(conv_);
    format_ = format != 0 ? format : CF_TEXT;
  } catch (const std::bad_alloc&) {
    throw EOutOfMemory();
  }
  if (OnOpen) OnOpen(this);
  return true;
}

bool TDdeClientConv::Connect() {
  // An empty service may have no handle (it then means any service); any
  // other missing handle could not be made.
  if (topic_handle_ == nullptr || (service_handle_ == nullptr && !service_.empty())) return false;
  DdeInstId inst = DdeMgr().InstId();
  conv_ = ddeman_os::Connect(inst, service_handle_, topic_handle_);
  TraceConnect(inst, conv_ != nullptr);
  if (conv_ != nullptr || service_.empty()) return conv_ != nullptr;
  AnsiString command = ServiceApplication.empty() ? service_ + " " + topic_ : ServiceApplication;
  if (trace && !trace->MayStart(command)) return false;
  unsigned started = WinExec(command.c_str(), SW_SHOWMINNOACTIVE);
  if (trace) trace->StartAttempted(command, started);
  if (started < 32) return false;
  conv_ = ddeman_os::Connect(inst, service_handle_, topic_handle_);
  TraceConnect(inst, conv_ != nullptr);
  return conv_ != nullptr;
}

void TDdeClientConv::FreeNames() {
  DdeInstId inst = DdeMgr().InstId();
  if (service_handle_ != nullptr) DdeFreeStringHandle(inst, service_handle_);
  if (topic_handle_ != nullptr) DdeFreeStringHandle(inst, topic_handle_);
  service_handle_ = nullptr;
  topic_handle_ = nullptr;
}

void TDdeClientConv::CloseLink() {
  bool was_open = conv_ != nullptr;
  if (was_open) DdeDisconnect(conv_);
  conv_ = nullptr;
  format_ = CF_TEXT;
  FreeNames();
  if (was_open && OnClose) OnClose(this);
}

std::unique_ptr<char[]> TDdeClientConv::RequestData(const AnsiString& Item) {
  if (conv_ == nullptr) return nullptr;
  DdeInstId inst = DdeMgr().InstId();
  DdeStringHandle item = ddeman_os::MakeName(inst, Item);
  if (item == nullptr) {
    if (trace) trace->Requested(TDdeOutcome::kOther);
    return nullptr;
  }
  struct FreedAtEnd {
    DdeInstId inst;
    DdeStringHandle handle;
    ~FreedAtEnd() { DdeFreeStringHandle(inst, handle); }
  } freed_at_end{inst, item};
  std::unique_ptr<char[]> reply = ddeman_os::Request(inst, conv_, item, format_, RequestTimeoutMs);
  if (trace) trace->Requested(reply ? TDdeOutcome::kDone : LastFailure(inst));
  return reply;
}
