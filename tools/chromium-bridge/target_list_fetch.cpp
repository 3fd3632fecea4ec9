#include "target_list_fetch.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

#include "loopback_peer_owner.h"

namespace bridge {
namespace {

// Refuses, at the socket itself, any address but 127.0.0.1: whatever the
// URL or the environment says, the bridge talks to loopback only.
curl_socket_t OpenLoopbackOnly(void*, curlsocktype purpose, curl_sockaddr* address) {
  bool loopback = purpose == CURLSOCKTYPE_IPCXN && address->family == AF_INET &&
                  address->addrlen >= sizeof(sockaddr_in) &&
                  reinterpret_cast<const sockaddr_in*>(&address->addr)->sin_addr.s_addr ==
                      htonl(INADDR_LOOPBACK);
  if (!loopback) return CURL_SOCKET_BAD;
  return socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
}

}  // namespace

size_t TargetListFetch::Collect(char* data, size_t size, size_t count, void* user) {
  TargetListFetch* fetch = static_cast<TargetListFetch*>(user);
  size_t bytes = size * count;
  if (fetch->body_.size() + bytes > kMaxListBytes ||
      !fetch->nesting_.Feed(std::string_view(data, bytes))) {
    fetch->unfit_body_ = true;
    return 0;  // ends the transfer
  }
  fetch->body_.append(data, bytes);
  return bytes;
}

// Called once the connection stands, before the request goes out. The
// socket opener lets only 127.0.0.1 through, so both ends are there.
int TargetListFetch::CheckPeer(void*, char*, char*, int peer_port, int local_port) {
  std::optional<uid_t> owner =
      LoopbackPeerOwner(static_cast<unsigned>(local_port), static_cast<unsigned>(peer_port));
  return owner && *owner == geteuid() ? CURL_PREREQFUNC_OK : CURL_PREREQFUNC_ABORT;
}

TargetListFetch::TargetListFetch() : multi_(curl_multi_init()) {}

TargetListFetch::~TargetListFetch() {
  Finish();
  if (multi_ != nullptr) curl_multi_cleanup(multi_);
}

bool TargetListFetch::Start(unsigned port, long timeout_ms) {
  if (multi_ == nullptr || Busy()) return false;
  easy_ = curl_easy_init();
  if (easy_ == nullptr) return false;
  body_.clear();
  nesting_ = JsonNesting(kMaxListDepth);
  unfit_body_ = false;
  std::string url = "http://127.0.0.1:" + std::to_string(port) + "/json/list";
  bool ok = curl_easy_setopt(easy_, CURLOPT_URL, url.c_str()) == CURLE_OK &&
            curl_easy_setopt(easy_, CURLOPT_PROTOCOLS_STR, "http") == CURLE_OK &&
            curl_easy_setopt(easy_, CURLOPT_FOLLOWLOCATION, 0L) == CURLE_OK &&
            curl_easy_setopt(easy_, CURLOPT_PROXY, "") == CURLE_OK &&
            curl_easy_setopt(easy_, CURLOPT_NOPROXY, "*") == CURLE_OK &&
            curl_easy_setopt(easy_, CURLOPT_IPRESOLVE, CURL_IPRESOLVE_V4) == CURLE_OK &&
            curl_easy_setopt(easy_, CURLOPT_OPENSOCKETFUNCTION, OpenLoopbackOnly) == CURLE_OK &&
            curl_easy_setopt(easy_, CURLOPT_PREREQFUNCTION, CheckPeer) == CURLE_OK &&
            curl_easy_setopt(easy_, CURLOPT_TIMEOUT_MS, timeout_ms) == CURLE_OK &&
            curl_easy_setopt(easy_, CURLOPT_CONNECTTIMEOUT_MS, timeout_ms) == CURLE_OK &&
            curl_easy_setopt(easy_, CURLOPT_NOSIGNAL, 1L) == CURLE_OK &&
            curl_easy_setopt(easy_, CURLOPT_USERAGENT, "korvalin-chromium") == CURLE_OK &&
            curl_easy_setopt(easy_, CURLOPT_WRITEFUNCTION, Collect) == CURLE_OK &&
            curl_easy_setopt(easy_, CURLOPT_WRITEDATA, this) == CURLE_OK &&
            curl_multi_add_handle(multi_, easy_) == CURLM_OK;
  if (!ok) {
    curl_easy_cleanup(easy_);
    easy_ = nullptr;
  }
  return ok;
}

std::optional<TargetListFetch::Outcome> TargetListFetch::Pump(int wait_ms) {
  if (!Busy()) return Outcome{};
  int running = 0;
  if (curl_multi_perform(multi_, &running) == CURLM_OK && running > 0) {
    curl_multi_poll(multi_, nullptr, 0, wait_ms, nullptr);
    if (curl_multi_perform(multi_, &running) == CURLM_OK && running > 0) return std::nullopt;
  }
  Outcome outcome;
  int left = 0;
  while (CURLMsg* message = curl_multi_info_read(multi_, &left)) {
    if (message->msg != CURLMSG_DONE || message->easy_handle != easy_) continue;
    long status = 0;
    curl_easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &status);
    if (message->data.result == CURLE_OK && status == 200 && !unfit_body_)
      outcome.body = std::move(body_);
  }
  Finish();
  return outcome;
}

void TargetListFetch::Finish() {
  if (easy_ == nullptr) return;
  curl_multi_remove_handle(multi_, easy_);
  curl_easy_cleanup(easy_);
  easy_ = nullptr;
}

}  // namespace bridge
