// A DDE client that asks a server the page query, as Korvalin does: by
// default korvalin-chromium, or the service it is given.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include "platform/ddeml.h"

constexpr const char* kBridgeService = "korvalin-chromium";
constexpr const char* kBridgeTopic = "WWW_GetWindowInfo";
constexpr const char* kMostRecentWindow = "0xFFFFFFFF";

// The page query over the local DDE, for one thread.
class PageQueryClient {
 public:
  explicit PageQueryClient(std::string service = kBridgeService) : service_(std::move(service)) {
    DdeInitialize(&inst_, nullptr, 0);
  }
  ~PageQueryClient() { DdeUninitialize(inst_); }
  PageQueryClient(const PageQueryClient&) = delete;
  PageQueryClient& operator=(const PageQueryClient&) = delete;

  // True when the server takes a conversation now.
  bool Answers() {
    DdeConvHandle conv = Connect();
    if (conv == nullptr) return false;
    DdeDisconnect(conv);
    return true;
  }

  // Waits (10 s at most) until the server takes conversations.
  bool WaitUntilAnswering() {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!Answers()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
  }

  // One conversation, one request: the reply's bytes, or nothing; then
  // LastError() tells why (DMLERR_NOTPROCESSED: the server refused).
  std::optional<std::string> Query(const std::string& item = kMostRecentWindow,
                                   unsigned format = CF_TEXT, unsigned timeout_ms = 10000) {
    last_error_ = DMLERR_NO_ERROR;
    DdeConvHandle conv = Connect();
    if (conv == nullptr) {
      last_error_ = DdeGetLastError(inst_);
      return std::nullopt;
    }
    auto reply = DdeClientTransaction(conv, Name(item), format, XTYP_REQUEST, timeout_ms);
    if (!reply) last_error_ = DdeGetLastError(inst_);
    DdeDisconnect(conv);
    if (!reply) return std::nullopt;
    return std::string(reply->begin(), reply->end() - 1);
  }

  unsigned LastError() const { return last_error_; }

  DdeConvHandle Connect(const std::string& topic = kBridgeTopic) {
    return DdeConnect(inst_, Name(service_), Name(topic), nullptr);
  }

 private:
  DdeStringHandle Name(const std::string& text) {
    return DdeCreateStringHandle(inst_, text.c_str(), CP_WINANSI);
  }
  std::string service_;
  DdeInstId inst_ = 0;
  unsigned last_error_ = DMLERR_NO_ERROR;
};
