#include "page_server.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "devtools_port.h"
#include "platform/dde/dde_rendezvous.h"
#include "window_info.h"

namespace bridge {
namespace {

// The window identifier that asks for the most recently active window; the
// bridge knows no other.
constexpr const char* kMostRecentWindow = "0xFFFFFFFF";
// While a fetch is on its way, the DDE side is looked at this often.
constexpr int kFetchSliceMs = 10;
// Every request is answered or refused within this time, well before the
// page query's 10 s are over, however many browsers are tried.
constexpr std::chrono::milliseconds kAnswerWithin(2000);
// Too little time left to be worth another browser.
constexpr long kMinAttemptMs = 50;
// How often a bridge with a starter looks whether it is still there.
constexpr int kStarterCheckMs = 250;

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
  ports_left_ = options_.port ? std::vector<unsigned>{*options_.port}
                              : ActivePortsNewestFirst(options_.profile_dirs);
  answer_by_ = Clock::now() + kAnswerWithin;
  FetchFromNextPort();
}

void PageServer::FetchFromNextPort() {
  while (!ports_left_.empty()) {
    long left =
        std::chrono::duration_cast<std::chrono::milliseconds>(answer_by_ - Clock::now()).count();
    if (left < kMinAttemptMs) break;
    unsigned port = ports_left_.front();
    ports_left_.erase(ports_left_.begin());
    if (fetch_.Start(port, left)) return;
  }
  ports_left_.clear();
  AnswerWaiting(std::nullopt);
}

void PageServer::OnFetchEnded(const TargetListFetch::Outcome& outcome) {
  // An endpoint that cannot be read belongs to a browser that has ended
  // (its port file stays behind) or hangs: the next one may answer. A
  // browser that answers has the say, page or none.
  if (!outcome.body) return FetchFromNextPort();
  ports_left_.clear();
  std::optional<PageTarget> page = FirstPageTarget(*outcome.body);
  AnswerWaiting(page ? std::optional<std::string>(WindowInfoText(*page)) : std::nullopt);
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

bool PageServer::StarterEnded() const {
  // The kernel gives an orphan to a reaper at once, so our parent differs
  // from the starter exactly when the starter has ended, whichever of its
  // threads started us, and no reused pid can pass for it.
  return options_.starter && getppid() != *options_.starter;
}

int PageServer::Run(const sigset_t& wait_mask, const volatile sig_atomic_t& stop) {
  while (!stop && !StarterEnded()) {
    int wait_ms = fetch_.Busy() ? 0 : MillisecondsUntilIdle();
    if (options_.starter) wait_ms = std::min(wait_ms, kStarterCheckMs);
    if (DdeServe(inst_, wait_ms, &wait_mask) < 0 && !stop &&
        DdeGetLastError(inst_) != DMLERR_NO_ERROR) {
      std::fprintf(stderr, "korvalin-chromium: serving failed\n");
      return 1;
    }
    // Requests that come while a fetch is on its way wait for its answer.
    if (!waiting_.empty() && !fetch_.Busy()) FetchForWaiting();
    if (fetch_.Busy()) {
      if (std::optional<TargetListFetch::Outcome> outcome = fetch_.Pump(kFetchSliceMs))
        OnFetchEnded(*outcome);
    }
    if (waiting_.empty() && !fetch_.Busy() && MillisecondsUntilIdle() == 0) break;
  }
  return 0;
}

}  // namespace bridge
