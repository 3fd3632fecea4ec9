// The instance, string handles and the client half of the local DDE.
#include "platform/ddeml.h"

#include <errno.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "platform/ascii.h"
#include "platform/dde/dde_frame.h"
#include "platform/dde/dde_names_file.h"
#include "platform/dde/dde_rendezvous.h"
#include "platform/dde/dde_socket.h"
#include "platform/dde/ddeml_internal.h"

namespace dde {

Registry& Registry::Get() {
  // Built on first use, so that instances made during static initialisation
  // find it, and destroyed after them.
  static Registry registry;
  return registry;
}

bool Fail(DdeInstId inst, unsigned error) {
  if (std::shared_ptr<Instance> instance = Registry::Get().instances.Find(inst))
    instance->last_error = error;
  return false;
}

int CompareNames(const std::string& a, const std::string& b) {
  auto lower = [](char c) { return static_cast<unsigned char>(ascii::Lower(c)); };
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
    if (lower(a[i]) != lower(b[i])) return lower(a[i]) < lower(b[i]) ? -1 : 1;
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

std::shared_ptr<StringEntry> StringOf(DdeInstId inst, DdeStringHandle handle) {
  std::shared_ptr<StringEntry> entry = Registry::Get().strings.Find(handle);
  return entry && entry->inst == inst ? entry : nullptr;
}

namespace {

// False when the instance at `path` published its names and `service` is
// not among them; an instance that published none may offer anything.
bool MayOffer(const std::string& path, const std::string& service) {
  std::optional<std::vector<std::string>> names = PublishedNames(path);
  return !names || std::any_of(names->begin(), names->end(),
                               [&](const std::string& name) { return SameName(name, service); });
}

// Asks the instance listening at `path` to take the conversation; gives
// its conversation or null. Removes the socket when nobody listens there.
std::shared_ptr<Conversation> TryInstance(const std::string& path, const ConnectMessage& request) {
  UniqueFd fd = ConnectTo(path);
  if (!fd.Valid()) {
    // Nobody listens on it any more: the socket of a dead server.
    if (errno == ECONNREFUSED) RemoveInstance(path);
    return nullptr;
  }
  // Checked before a single byte goes out, so a stranger learns nothing.
  if (!PeerIsSameUser(fd.Get())) return nullptr;
  Deadline deadline = DeadlineIn(kDdeConnectTimeoutMs);
  if (!SendAll(fd.Get(), EncodeMessage(request), deadline)) return nullptr;
  auto conversation = std::make_shared<Conversation>();
  Message reply;
  if (ReceiveMessage(fd.Get(), conversation->input, deadline, reply) != ReceiveStatus::kMessage)
    return nullptr;
  const auto* accept = std::get_if<AcceptMessage>(&reply);
  if (accept == nullptr) return nullptr;
  conversation->fd = std::move(fd);
  conversation->format = accept->format;
  conversation->service = request.service;
  conversation->topic = request.topic;
  return conversation;
}

void EndClientConversation(Conversation& conversation) {
  conversation.connected = false;
  conversation.fd.Reset();
  conversation.input.clear();
}

// True for the id of a request made before `current`, allowing for wrap.
bool IsEarlierRequest(std::uint32_t id, std::uint32_t current) {
  return id != current && current - id < 0x80000000u;
}

// Waits for the answer to request `id`; late answers to earlier requests
// are dropped on the way.
std::optional<std::vector<char>> AwaitReply(Conversation& conversation, std::uint32_t id,
                                            Deadline deadline, unsigned& error) {
  for (;;) {
    Message message;
    ReceiveStatus status =
        ReceiveMessage(conversation.fd.Get(), conversation.input, deadline, message);
    if (status == ReceiveStatus::kTimeout) {
      error = DMLERR_TIMEOUT;
      return std::nullopt;
    }
    if (status == ReceiveStatus::kFailure) break;
    if (const auto* data = std::get_if<DataMessage>(&message)) {
      if (data->id == id) {
        std::vector<char> bytes(data->data.begin(), data->data.end());
        bytes.push_back('\0');
        return bytes;
      }
      if (IsEarlierRequest(data->id, id)) continue;
    } else if (const auto* none = std::get_if<NoDataMessage>(&message)) {
      if (none->id == id) {
        error = DMLERR_NOTPROCESSED;
        return std::nullopt;
      }
      if (IsEarlierRequest(none->id, id)) continue;
    }
    break;  // a message a server may not send, or an answer never asked for
  }
  EndClientConversation(conversation);
  error = DMLERR_CONVERSATION_ENDED;
  return std::nullopt;
}

}  // namespace

}  // namespace dde

using namespace dde;

unsigned DdeInitialize(DdeInstId* inst, DdeCallback callback, unsigned flags) {
  if (inst == nullptr || flags != 0) return DMLERR_INVALIDPARAMETER;
  try {
    auto instance = std::make_shared<Instance>();
    instance->callback = std::move(callback);
    *inst = Registry::Get().instances.Add(std::move(instance));
  } catch (const std::bad_alloc&) {
    return DMLERR_MEMORY_ERROR;
  }
  return DMLERR_NO_ERROR;
}

bool DdeUninitialize(DdeInstId inst) {
  std::shared_ptr<Instance> instance = Registry::Get().instances.Take(inst);
  if (!instance) return false;
  for (DdeConvHandle handle : Registry::Get().conversations.HandlesOf(inst))
    Registry::Get().conversations.Take(handle);
  instance->server_conversations.clear();
  Registry::Get().strings.RemoveOf(inst);
  StopListening(*instance);
  return true;
}

unsigned DdeGetLastError(DdeInstId inst) {
  std::shared_ptr<Instance> instance = Registry::Get().instances.Find(inst);
  if (!instance) return DMLERR_DLL_NOT_INITIALIZED;
  unsigned error = instance->last_error;
  instance->last_error = DMLERR_NO_ERROR;
  return error;
}

DdeStringHandle DdeCreateStringHandle(DdeInstId inst, const char* text, int code_page) {
  if (!Registry::Get().instances.Find(inst)) return nullptr;
  if (text == nullptr || code_page != CP_WINANSI) {
    Fail(inst, DMLERR_INVALIDPARAMETER);
    return nullptr;
  }
  if (std::strlen(text) > kMaxNameLength) {
    Fail(inst, DMLERR_INVALIDPARAMETER);
    return nullptr;
  }
  try {
    return Registry::Get().strings.Add(std::make_shared<StringEntry>(StringEntry{inst, text}));
  } catch (const std::bad_alloc&) {
    Fail(inst, DMLERR_MEMORY_ERROR);
    return nullptr;
  }
}

bool DdeFreeStringHandle(DdeInstId inst, DdeStringHandle handle) {
  if (!StringOf(inst, handle)) return Fail(inst, DMLERR_INVALIDPARAMETER);
  Registry::Get().strings.Take(handle);
  return true;
}

std::optional<AnsiString> DdeQueryString(DdeInstId inst, DdeStringHandle handle) {
  std::shared_ptr<StringEntry> entry = StringOf(inst, handle);
  if (!entry) return std::nullopt;
  return entry->text;
}

int DdeCmpStringHandles(DdeStringHandle a, DdeStringHandle b) {
  std::shared_ptr<StringEntry> first = Registry::Get().strings.Find(a);
  std::shared_ptr<StringEntry> second = Registry::Get().strings.Find(b);
  return CompareNames(first ? first->text : "", second ? second->text : "");
}

int DdeCompareNames(const AnsiString& a, const AnsiString& b) { return CompareNames(a, b); }

DdeConvHandle DdeConnect(DdeInstId inst, DdeStringHandle service, DdeStringHandle topic,
                         const DdeConvContext* context) {
  if (!Registry::Get().instances.Find(inst)) return nullptr;
  std::shared_ptr<StringEntry> service_name = StringOf(inst, service);
  std::shared_ptr<StringEntry> topic_name = StringOf(inst, topic);
  int code_page = context != nullptr ? context->CodePage : CP_WINANSI;
  if (!service_name || !topic_name || code_page != CP_WINANSI) {
    Fail(inst, DMLERR_INVALIDPARAMETER);
    return nullptr;
  }
  try {
    std::string dir = RendezvousPath();
    RendezvousState state = CheckRendezvous(dir);
    if (state != RendezvousState::kSafe) {
      Fail(inst, state == RendezvousState::kMissing ? DMLERR_NO_CONV_ESTABLISHED
                                                    : DMLERR_UNSAFE_RENDEZVOUS);
      return nullptr;
    }
    if (!service_name->text.empty()) {
      ConnectMessage request{kProtocolVersion, static_cast<std::uint32_t>(code_page),
                             service_name->text, topic_name->text};
      for (const std::string& path : InstanceSockets(dir)) {
        if (!MayOffer(path, request.service)) continue;
        if (std::shared_ptr<Conversation> conversation = TryInstance(path, request)) {
          conversation->inst = inst;
          return Registry::Get().conversations.Add(std::move(conversation));
        }
      }
    }
  } catch (const std::bad_alloc&) {
    Fail(inst, DMLERR_MEMORY_ERROR);
    return nullptr;
  }
  Fail(inst, DMLERR_NO_CONV_ESTABLISHED);
  return nullptr;
}

bool DdeQueryConvInfo(DdeConvHandle conv, DdeConvInfo* info) {
  std::shared_ptr<Conversation> conversation = Registry::Get().conversations.Find(conv);
  if (!conversation || info == nullptr) return false;
  *info = {conversation->format, conversation->connected, conversation->service,
           conversation->topic};
  return true;
}

std::optional<std::vector<char>> DdeClientTransaction(DdeConvHandle conv, DdeStringHandle item,
                                                      unsigned format, unsigned type,
                                                      unsigned timeout_ms) {
  std::shared_ptr<Conversation> conversation = Registry::Get().conversations.Find(conv);
  if (!conversation || conversation->server_side) return std::nullopt;
  DdeInstId inst = conversation->inst;
  std::shared_ptr<StringEntry> item_name = StringOf(inst, item);
  if (!item_name || type != XTYP_REQUEST) {
    Fail(inst, DMLERR_INVALIDPARAMETER);
    return std::nullopt;
  }
  if (!conversation->connected) {
    Fail(inst, DMLERR_CONVERSATION_ENDED);
    return std::nullopt;
  }
  try {
    Deadline deadline = DeadlineIn(timeout_ms);
    std::uint32_t id = ++conversation->last_request_id;
    if (id == 0) id = ++conversation->last_request_id;
    std::string frame = EncodeMessage(RequestMessage{id, format, item_name->text});
    if (!SendAll(conversation->fd.Get(), frame, deadline)) {
      // Part of a frame may be out: the stream can no longer be trusted.
      EndClientConversation(*conversation);
      Fail(inst, DMLERR_CONVERSATION_ENDED);
      return std::nullopt;
    }
    unsigned error = DMLERR_NO_ERROR;
    std::optional<std::vector<char>> reply = AwaitReply(*conversation, id, deadline, error);
    if (!reply) Fail(inst, error);
    return reply;
  } catch (const std::bad_alloc&) {
    EndClientConversation(*conversation);
    Fail(inst, DMLERR_MEMORY_ERROR);
    return std::nullopt;
  }
}

bool DdeDisconnect(DdeConvHandle conv) {
  std::shared_ptr<Conversation> conversation = Registry::Get().conversations.Find(conv);
  if (!conversation) return false;
  if (conversation->server_side) {
    std::shared_ptr<Instance> instance = Registry::Get().instances.Find(conversation->inst);
    if (instance) {
      auto& list = instance->server_conversations;
      list.erase(std::remove(list.begin(), list.end(), conv), list.end());
    }
  }
  conversation->connected = false;
  conversation->fd.Reset();
  Registry::Get().conversations.Take(conv);
  return true;
}
