#include "page_server.h"

#include <algorithm>
#include <cstdio>

#include "devtools_port.h"
#include "platform/dde_rendezvous.h"
#include "window_info.h"

namespace bridge {
namespace {

// The window identifier that asks for the most recently active window; the
// bridge knows no other.
constexpr const char* kMostRecentWindow = "0xFFFFFFFF";
// While a fetch is on its way, the DDE side is looked at this often.
constexpr int kFetchSliceMs = 10;

}  // namespace

PageServer::PageServer(Options options)
    : options_(std::move(options)), last_request_(Clock::now()) {}

PageServer::~PageServer() {
  if (inst_ != 0) DdeUninitialize(inst_);
}

bool PageServer::Start() {
  auto callback = [this](const DdeCallbackEvent& event) { return OnEvent(event); };
  if (DdeInitialize(&inst_, callback, 0) != DMLERR_NO_ERROR) {
    inst_ = 0;
    std::fprintf(stderr, "korvalin-chromium: cannot start a DDE instance\n");
    return false;
  }
  DdeStringHandle service = DdeCreateStringHandle(inst_, kServiceName, CP_WINANSI);
  if (service == nullptr || !DdeNameService(inst_, service, DNS_REGISTER)) {
    std::fprintf(stderr, "korvalin-chromium: cannot offer the service in %s\n",
                 dde::RendezvousPath().c_str());
    return false;
  }
  last_request_ = Clock::now();
  return true;
}

DdeAnswer PageServer::OnEvent(const DdeCallbackEvent& event) {
  switch (event.Type) {
    case XTYP_CONNECT:
      return DdeCompareNames(event.Topic, kTopic) == 0 ? DdeAnswer::Accept() : DdeAnswer::Refuse();
    case XTYP_REQUEST:
      last_request_ = Clock::now();
      if (DdeCompareNames(event.Item, kMostRecentWindow) != 0 || event.Format != CF_TEXT)
        return DdeAnswer::Refuse();
      waiting_.push_back({event.Conv, event.RequestId});
      return DdeAnswer::Later();
    case XTYP_DISCONNECT:
      break;
  }
  return DdeAnswer::Refuse();
}

void PageServer::FetchForWaiting() {
  std::optional<unsigned> port =
      options_.port ? options_.port : NewestActivePort(options_.profile_dirs);
  if (!port || !fetch_.Start(*port)) AnswerWaiting(std::nullopt);
}

void PageServer::AnswerWaiting(const std::optional<std::string>& reply) {
  DdeAnswer answer = reply ? DdeAnswer::Data(*reply) : DdeAnswer::Refuse();
  // A request whose conversation has ended meanwhile is simply not answered.
  for (const WaitingRequest& request : waiting_) DdePostReply(request.conv, request.id, answer);
  waiting_.clear();
}

int PageServer::MillisecondsUntilIdle() const {
  auto idle_at = last_request_ + std::chrono::seconds(options_.idle_exit_seconds);
  auto left = std::chrono::ceil<std::chrono::milliseconds>(idle_at - Clock::now()).count();
  return static_cast<int>(std::max<decltype(left)>(left, 0));
}

int PageServer::Run(const sigset_t& wait_mask, const volatile sig_atomic_t& stop) {
  while (!stop) {
    int wait_ms = fetch_.Busy() ? 0 : MillisecondsUntilIdle();
    if (DdeServe(inst_, wait_ms, &wait_mask) < 0 && !stop &&
        DdeGetLastError(inst_) != DMLERR_NO_ERROR) {
      std::fprintf(stderr, "korvalin-chromium: serving failed\n");
      return 1;
    }
    // Requests that come while a fetch is on its way wait for its answer.
    if (!waiting_.empty() && !fetch_.Busy()) FetchForWaiting();
    if (fetch_.Busy()) {
      if (std::optional<TargetListFetch::Outcome> outcome = fetch_.Pump(kFetchSliceMs)) {
        std::optional<PageTarget> page;
        if (outcome->body) page = FirstPageTarget(*outcome->body);
        AnswerWaiting(page ? std::optional<std::string>(WindowInfoText(*page)) : std::nullopt);
      }
    }
    if (waiting_.empty() && !fetch_.Busy() && MillisecondsUntilIdle() == 0) break;
  }
  return 0;
}

}  // namespace bridge
