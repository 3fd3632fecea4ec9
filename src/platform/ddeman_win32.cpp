// The DDE client component on the system's DDE management library.
#include <cstring>
#include <new>

#include "platform/ddeman.h"
#include "platform/winexec.h"

namespace {

// A client serves nothing, so every transaction sent to it is declined.
HDDEDATA CALLBACK IgnoreTransactions(UINT, UINT, HCONV, HSZ, HSZ, HDDEDATA, ULONG_PTR, ULONG_PTR) {
  return nullptr;
}

}  // namespace

TDdeMgr::TDdeMgr() {
  // A standard application: no command or filter flags.
  DdeInitializeA(&inst_, IgnoreTransactions, 0, 0);
}

TDdeMgr::~TDdeMgr() {
  if (inst_ != 0) DdeUninitialize(inst_);
}

TDdeMgr& DdeMgr() {
  static TDdeMgr manager;
  return manager;
}

namespace {

// Makes the manager during static initialisation, before main, on the
// thread that then runs the program's windows.
[[maybe_unused]] TDdeMgr& made_before_main = DdeMgr();

}  // namespace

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
    if (service_.size() + 1 + topic_.size() + 1 > kCommandLineBuffer) return false;
    DdeInstId inst = DdeMgr().InstId();
    // The empty name's handle is 0, which DDEML takes as "any service".
    service_handle_ = DdeCreateStringHandleA(inst, service_.c_str(), CP_WINANSI);
    topic_handle_ = DdeCreateStringHandleA(inst, topic_.c_str(), CP_WINANSI);
    if (!Connect()) {
      FreeNames();
      return false;
    }
    CONVINFO info = {};
    info.cb = sizeof info;
    format_ = DdeQueryConvInfo(conv_, QID_SYNC, &info) != 0 && info.wFmt != 0 ? info.wFmt : CF_TEXT;
  } catch (const std::bad_alloc&) {
    throw EOutOfMemory();
  }
  if (OnOpen) OnOpen(this);
  return true;
}

bool TDdeClientConv::Connect() {
  if (topic_handle_ == nullptr || (service_handle_ == nullptr && !service_.empty())) return false;
  DdeInstId inst = DdeMgr().InstId();
  CONVCONTEXT context = {};
  context.cb = sizeof context;
  context.iCodePage = CP_WINANSI;
  conv_ = DdeConnect(inst, service_handle_, topic_handle_, &context);
  if (conv_ != nullptr || service_.empty()) return conv_ != nullptr;
  AnsiString command = ServiceApplication.empty() ? service_ + " " + topic_ : ServiceApplication;
  if (WinExec(command.c_str(), SW_SHOWMINNOACTIVE) < 32) return false;
  conv_ = DdeConnect(inst, service_handle_, topic_handle_, &context);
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
  HSZ item = DdeCreateStringHandleA(inst, Item.c_str(), CP_WINANSI);
  if (item == nullptr) return nullptr;
  HDDEDATA data = DdeClientTransaction(nullptr, 0, conv_, item, format_, XTYP_REQUEST,
                                       RequestTimeoutMs, nullptr);
  DdeFreeStringHandle(inst, item);
  if (data == nullptr) return nullptr;
  DWORD size = 0;
  const BYTE* bytes = DdeAccessData(data, &size);
  std::unique_ptr<char[]> buffer;
  if (bytes != nullptr) buffer.reset(new (std::nothrow) char[size + 1]);
  if (buffer) {
    std::memcpy(buffer.get(), bytes, size);
    buffer[size] = '\0';
  }
  if (bytes != nullptr) DdeUnaccessData(data);
  DdeFreeDataHandle(data);
  if (bytes != nullptr && !buffer) throw EOutOfMemory();
  return buffer;
}
