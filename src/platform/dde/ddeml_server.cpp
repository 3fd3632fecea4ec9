// The server half of the local DDE: name service, the serving loop and
// put-off replies.
#include <errno.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <new>

#include "platform/dde/dde_frame.h"
#include "platform/dde/dde_names_file.h"
#include "platform/dde/dde_rendezvous.h"
#include "platform/dde/dde_socket.h"
#include "platform/dde/ddeml_internal.h"
#include "platform/ddeml.h"

namespace dde {
namespace {

// A client that connects but says nothing is dropped after this long.
constexpr unsigned kHandshakeTimeoutMs = 5000;
// Bounds on what one instance holds for its clients, so that no client can
// make it grow without limit.
constexpr std::size_t kMaxServerConversations = 256;
constexpr std::size_t kMaxPendingOutput = 4 * kMaxFrameLength;
constexpr std::size_t kMaxPendingRequests = 1024;
// Connections taken from the listener per round, so one busy round cannot
// starve the open conversations.
constexpr int kAcceptsPerRound = 16;

bool Offers(const Instance& instance, const std::string& service) {
  return std::any_of(instance.services.begin(), instance.services.end(),
                     [&](const std::string& name) { return SameName(name, service); });
}

// The callback's answer; an exception from it counts as a refusal, so one
// faulty answer cannot take down the serving loop.
DdeAnswer Ask(Instance& instance, const DdeCallbackEvent& event) {
  try {
    return instance.callback(event);
  } catch (...) {
    return DdeAnswer::Refuse();
  }
}

void Queue(Conversation& conversation, const Message& message) {
  conversation.output += EncodeMessage(message);
}

// Queues the reply to request `id`; data too large for a frame is refused.
void QueueReply(Conversation& conversation, std::uint32_t id, const DdeAnswer& answer) {
  if (answer.kind == DdeAnswer::Kind::kAccept && answer.data.size() <= kMaxDataSize)
    Queue(conversation, DataMessage{id, answer.data});
  else
    Queue(conversation, NoDataMessage{id});
}

void Refuse(Conversation& conversation) {
  Queue(conversation, RefuseMessage{});
  conversation.close_when_sent = true;
}

void HandleConnect(Instance& instance, DdeConvHandle handle, Conversation& conversation,
                   const ConnectMessage& connect) {
  if (connect.version != kProtocolVersion || connect.code_page != CP_WINANSI ||
      !Offers(instance, connect.service))
    return Refuse(conversation);
  DdeCallbackEvent event{XTYP_CONNECT, handle, connect.service, connect.topic, {}, 0, 0};
  DdeAnswer answer = Ask(instance, event);
  if (answer.kind != DdeAnswer::Kind::kAccept) return Refuse(conversation);
  conversation.accepted = true;
  conversation.service = connect.service;
  conversation.topic = connect.topic;
  conversation.format = answer.format;
  Queue(conversation, AcceptMessage{answer.format});
}

void HandleRequest(Instance& instance, DdeConvHandle handle, Conversation& conversation,
                   const RequestMessage& request) {
  DdeCallbackEvent event{XTYP_REQUEST,       handle,       conversation.service,
                         conversation.topic, request.item, request.format,
                         request.id};
  DdeAnswer answer = Ask(instance, event);
  if (answer.kind == DdeAnswer::Kind::kLater)
    conversation.pending_requests.insert(request.id);
  else
    QueueReply(conversation, request.id, answer);
}

// Handles every whole message the conversation has received; false when it
// must end.
bool HandleInput(Instance& instance, DdeConvHandle handle, Conversation& conversation) {
  for (;;) {
    DecodeResult decoded = DecodeMessage(conversation.input);
    if (decoded.status == DecodeStatus::kMalformed) return false;
    if (decoded.status == DecodeStatus::kIncomplete) return true;
    conversation.input.erase(0, decoded.consumed);
    if (conversation.close_when_sent) continue;  // refused: nothing more counts
    if (!conversation.accepted) {
      const auto* connect = std::get_if<ConnectMessage>(&decoded.message);
      if (connect == nullptr) return false;
      HandleConnect(instance, handle, conversation, *connect);
    } else {
      const auto* request = std::get_if<RequestMessage>(&decoded.message);
      if (request == nullptr) return false;
      HandleRequest(instance, handle, conversation, *request);
    }
    // The callback may have ended the conversation itself.
    if (!conversation.connected) return true;
    if (conversation.output.size() > kMaxPendingOutput ||
        conversation.pending_requests.size() > kMaxPendingRequests)
      return false;
  }
}

void AcceptClients(Instance& instance, DdeInstId inst) {
  for (int i = 0; i < kAcceptsPerRound; ++i) {
    UniqueFd fd(accept4(instance.listener.Get(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
    if (!fd.Valid()) return;
    if (!PeerIsSameUser(fd.Get())) continue;
    if (instance.server_conversations.size() >= kMaxServerConversations) continue;
    auto conversation = std::make_shared<Conversation>();
    conversation->inst = inst;
    conversation->server_side = true;
    conversation->fd = std::move(fd);
    conversation->handshake_deadline = DeadlineIn(kHandshakeTimeoutMs);
    instance.server_conversations.push_back(
        Registry::Get().conversations.Add(std::move(conversation)));
  }
}

// One round over a conversation that poll() reported; false when it ends.
bool ServeConversation(Instance& instance, DdeConvHandle handle, Conversation& conversation,
                       short revents) {
  if (revents & (POLLIN | POLLHUP | POLLERR)) {
    if (!ReceiveSome(conversation.fd.Get(), conversation.input)) return false;
    if (!HandleInput(instance, handle, conversation)) return false;
    if (!conversation.connected) return true;
  }
  if (!SendSome(conversation.fd.Get(), conversation.output)) return false;
  return !(conversation.close_when_sent && conversation.output.empty());
}

timespec ToTimespec(int milliseconds) {
  return {milliseconds / 1000, (milliseconds % 1000) * 1000000L};
}

// The poll time-out: the caller's, shortened to the nearest handshake
// deadline.
int WaitBudget(const Instance& instance, int timeout_ms) {
  int budget = timeout_ms;
  for (DdeConvHandle handle : instance.server_conversations) {
    std::shared_ptr<Conversation> conversation = Registry::Get().conversations.Find(handle);
    if (!conversation || conversation->accepted) continue;
    int left = MillisecondsLeft(conversation->handshake_deadline);
    if (budget < 0 || left < budget) budget = left;
  }
  return budget;
}

}  // namespace

void EndServerConversation(Instance& instance, DdeConvHandle handle) {
  auto& list = instance.server_conversations;
  list.erase(std::remove(list.begin(), list.end(), handle), list.end());
  std::shared_ptr<Conversation> conversation = Registry::Get().conversations.Find(handle);
  if (!conversation) return;
  bool was_accepted = conversation->accepted && conversation->connected;
  conversation->connected = false;
  conversation->fd.Reset();
  if (was_accepted) {
    DdeCallbackEvent event{
        XTYP_DISCONNECT, handle, conversation->service, conversation->topic, {}, 0, 0};
    Ask(instance, event);
  }
  Registry::Get().conversations.Take(handle);
}

void StopListening(Instance& instance) {
  if (!instance.listener.Valid()) return;
  instance.listener.Reset();
  RemoveInstance(instance.socket_path);
  instance.socket_path.clear();
}

namespace {

// Removes the sockets of dead servers, which clients that only ask the
// instances of their own service would otherwise leave for ever. A live
// instance sees a connection that closes at once.
void RemoveDeadInstances(const std::string& dir) {
  for (const std::string& path : InstanceSockets(dir)) {
    if (!ConnectTo(path).Valid() && errno == ECONNREFUSED) RemoveInstance(path);
  }
}

// Makes the instance's socket: bound and listening under a name clients
// ignore, its names published, then renamed into place, so no client ever
// finds a socket that does not listen yet and takes it for a dead one.
bool StartListening(Instance& instance, DdeInstId inst, const std::vector<std::string>& names) {
  std::string dir = RendezvousPath();
  if (!PrepareRendezvous(dir)) return Fail(inst, DMLERR_UNSAFE_RENDEZVOUS);
  RemoveDeadInstances(dir);
  std::string base = NewInstanceName(dir);
  std::string setting_up = base + kSettingUpSuffix;
  std::string path = base + kSocketSuffix;
  UniqueFd listener = ListenAt(setting_up);
  if (!listener.Valid()) return Fail(inst, DMLERR_SYS_ERROR);
  PublishNames(path, names);  // without the file, clients ask this instance for everything
  if (chmod(setting_up.c_str(), 0600) != 0 || rename(setting_up.c_str(), path.c_str()) != 0) {
    unlink(setting_up.c_str());
    RemoveInstance(path);
    return Fail(inst, DMLERR_SYS_ERROR);
  }
  instance.listener = std::move(listener);
  instance.socket_path = path;
  return true;
}

}  // namespace

}  // namespace dde

using namespace dde;

bool DdeNameService(DdeInstId inst, DdeStringHandle service, unsigned command) {
  std::shared_ptr<Instance> instance = Registry::Get().instances.Find(inst);
  if (!instance) return false;
  std::shared_ptr<StringEntry> name = StringOf(inst, service);
  if (!name || name->text.empty() || !instance->callback)
    return Fail(inst, DMLERR_INVALIDPARAMETER);
  if (command != DNS_REGISTER && command != DNS_UNREGISTER)
    return Fail(inst, DMLERR_INVALIDPARAMETER);
  std::vector<std::string> services = instance->services;
  if (command == DNS_UNREGISTER)
    services.erase(std::remove_if(services.begin(), services.end(),
                                  [&](const std::string& s) { return SameName(s, name->text); }),
                   services.end());
  else if (!Offers(*instance, name->text))
    services.push_back(name->text);
  if (instance->listener.Valid())
    PublishNames(instance->socket_path, services);
  else if (command == DNS_REGISTER && !StartListening(*instance, inst, services))
    return false;
  instance->services = std::move(services);
  return true;
}

int DdeServe(DdeInstId inst, int timeout_ms, const sigset_t* wait_mask) {
  std::shared_ptr<Instance> instance = Registry::Get().instances.Find(inst);
  if (!instance) return -1;
  if (!instance->listener.Valid()) {
    Fail(inst, DMLERR_INVALIDPARAMETER);
    return -1;
  }
  try {
    std::vector<DdeConvHandle> handles = instance->server_conversations;
    std::vector<pollfd> fds{{instance->listener.Get(), POLLIN, 0}};
    for (DdeConvHandle handle : handles) {
      std::shared_ptr<Conversation> conversation = Registry::Get().conversations.Find(handle);
      short events = POLLIN;
      if (conversation && !conversation->output.empty()) events |= POLLOUT;
      fds.push_back({conversation ? conversation->fd.Get() : -1, events, 0});
    }
    int budget = WaitBudget(*instance, timeout_ms);
    timespec wait = ToTimespec(budget);
    if (ppoll(fds.data(), fds.size(), budget < 0 ? nullptr : &wait, wait_mask) < 0) {
      if (errno != EINTR) Fail(inst, DMLERR_SYS_ERROR);
      return -1;
    }
    int events = 0;
    for (std::size_t i = 0; i < handles.size(); ++i) {
      std::shared_ptr<Conversation> conversation = Registry::Get().conversations.Find(handles[i]);
      if (!conversation || !conversation->connected) continue;
      bool timed_out =
          !conversation->accepted && MillisecondsLeft(conversation->handshake_deadline) == 0;
      if (fds[i + 1].revents == 0 && !timed_out) continue;
      ++events;
      if (timed_out || !ServeConversation(*instance, handles[i], *conversation, fds[i + 1].revents))
        EndServerConversation(*instance, handles[i]);
    }
    if (fds[0].revents & POLLIN) {
      ++events;
      AcceptClients(*instance, inst);
    }
    return events;
  } catch (const std::bad_alloc&) {
    Fail(inst, DMLERR_MEMORY_ERROR);
    return -1;
  }
}

bool DdePostReply(DdeConvHandle conv, std::uint32_t request_id, const DdeAnswer& answer) {
  std::shared_ptr<Conversation> conversation = Registry::Get().conversations.Find(conv);
  if (!conversation || !conversation->server_side || !conversation->connected) return false;
  if (conversation->pending_requests.erase(request_id) == 0) return false;
  std::shared_ptr<Instance> instance = Registry::Get().instances.Find(conversation->inst);
  if (!instance) return false;
  try {
    QueueReply(*conversation, request_id, answer);
  } catch (const std::bad_alloc&) {
    EndServerConversation(*instance, conv);
    return false;
  }
  if (!SendSome(conversation->fd.Get(), conversation->output) ||
      conversation->output.size() > kMaxPendingOutput) {
    EndServerConversation(*instance, conv);
    return false;
  }
  return true;
}
