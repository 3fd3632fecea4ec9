#include "platform/ddeman.h"

#include <cstring>
#include <new>

#include "platform/winexec.h"

TDdeMgr::TDdeMgr() { DdeInitialize(&inst_, nullptr, 0); }

TDdeMgr::~TDdeMgr() { DdeUninitialize(inst_); }

TDdeMgr& DdeMgr() {
  static TDdeMgr manager;
  return manager;
}

namespace {

// Makes the manager during static initialisation, before main.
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
    service_handle_ = DdeCreateStringHandle(inst, service_.c_str(), CP_WINANSI);
    topic_handle_ = DdeCreateStringHandle(inst, topic_.c_str(), CP_WINANSI);
    if (!Connect()) {
      FreeNames();
      return false;
    }
    DdeConvInfo info;
    format_ = DdeQueryConvInfo(conv_, &info) && info.Format != 0 ? info.Format : CF_TEXT;
  } catch (const std::bad_alloc&) {
    throw EOutOfMemory();
  }
  if (OnOpen) OnOpen(this);
  return true;
}

bool TDdeClientConv::Connect() {
  if (service_handle_ == nullptr || topic_handle_ == nullptr) return false;
  DdeInstId inst = DdeMgr().InstId();
  DdeConvContext context;
  context.CodePage = CP_WINANSI;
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
  DdeStringHandle item = DdeCreateStringHandle(inst, Item.c_str(), CP_WINANSI);
  if (item == nullptr) return nullptr;
  std::optional<std::vector<char>> reply =
      DdeClientTransaction(conv_, item, format_, XTYP_REQUEST, RequestTimeoutMs);
  DdeFreeStringHandle(inst, item);
  if (!reply) return nullptr;
  std::unique_ptr<char[]> buffer(new (std::nothrow) char[reply->size()]);
  if (!buffer) throw EOutOfMemory();
  std::memcpy(buffer.get(), reply->data(), reply->size());
  return buffer;
}
