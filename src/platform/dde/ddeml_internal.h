// The state behind the handles of ddeml.h, shared by its client and server
// halves. Not for use outside them.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/dde/dde_socket.h"
#include "platform/ddeml.h"

namespace dde {

struct StringEntry {
  DdeInstId inst;
  std::string text;
};

struct Conversation {
  DdeInstId inst = 0;
  bool server_side = false;
  bool connected = true;
  UniqueFd fd;
  std::string input;  // bytes received beyond the last whole message
  std::string service;
  std::string topic;
  unsigned format = 0;

  // Client side.
  std::uint32_t last_request_id = 0;

  // Server side.
  bool accepted = false;         // the connect handshake is done
  bool close_when_sent = false;  // refused: close once the refusal is out
  Deadline handshake_deadline;
  std::string output;                        // bytes not yet taken by the socket
  std::set<std::uint32_t> pending_requests;  // put off with Later()
};

struct Instance {
  DdeCallback callback;
  unsigned last_error = DMLERR_NO_ERROR;
  std::vector<std::string> services;
  UniqueFd listener;
  std::string socket_path;
  std::vector<DdeConvHandle> server_conversations;
};

// The live objects of one kind of handle, by number. A found object is used
// without the lock, by the thread that owns it, so no wait ever happens
// under it. Numbers come from a counter that tables may share: the tables
// of conversations and strings share one, so that a handle of one kind
// never names an object of the other.
template <class Handle, class Entry>
class HandleTable {
 public:
  explicit HandleTable(std::atomic<std::uintptr_t>& next) : next_(next) {}

  Handle Add(std::shared_ptr<Entry> entry) {
    std::lock_guard<std::mutex> lock(mutex_);
    std::uintptr_t id = next_++;
    entries_[id] = std::move(entry);
    return ToHandle(id);
  }

  std::shared_ptr<Entry> Find(Handle handle) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = entries_.find(ToId(handle));
    return found == entries_.end() ? nullptr : found->second;
  }

  // Removes the object from the table and gives it, or null.
  std::shared_ptr<Entry> Take(Handle handle) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = entries_.find(ToId(handle));
    if (found == entries_.end()) return nullptr;
    std::shared_ptr<Entry> entry = std::move(found->second);
    entries_.erase(found);
    return entry;
  }

  // The handles of the objects that belong to instance `inst`.
  std::vector<Handle> HandlesOf(DdeInstId inst) {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<Handle> handles;
    for (const auto& [id, entry] : entries_)
      if (entry->inst == inst) handles.push_back(ToHandle(id));
    return handles;
  }

  // Removes every object that belongs to instance `inst`.
  void RemoveOf(DdeInstId inst) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto it = entries_.begin(); it != entries_.end();)
      it = it->second->inst == inst ? entries_.erase(it) : std::next(it);
  }

 private:
  static std::uintptr_t ToId(Handle handle) {
    if constexpr (std::is_pointer_v<Handle>)
      return reinterpret_cast<std::uintptr_t>(handle);
    else
      return static_cast<std::uintptr_t>(handle);
  }
  static Handle ToHandle(std::uintptr_t id) {
    if constexpr (std::is_pointer_v<Handle>)
      return reinterpret_cast<Handle>(id);
    else
      return static_cast<Handle>(id);
  }

  std::atomic<std::uintptr_t>& next_;
  std::mutex mutex_;
  std::map<std::uintptr_t, std::shared_ptr<Entry>> entries_;
};

// Every live instance and handle of the process.
class Registry {
 private:
  std::atomic<std::uintptr_t> next_instance_{1};
  std::atomic<std::uintptr_t> next_handle_{1};

 public:
  static Registry& Get();

  HandleTable<DdeInstId, Instance> instances{next_instance_};
  HandleTable<DdeConvHandle, Conversation> conversations{next_handle_};
  HandleTable<DdeStringHandle, StringEntry> strings{next_handle_};
};

// Records `error` as the instance's last error; gives false or null for a
// one-line failure return.
bool Fail(DdeInstId inst, unsigned error);

// ASCII case-insensitive comparison, as DDE names compare.
int CompareNames(const std::string& a, const std::string& b);
inline bool SameName(const std::string& a, const std::string& b) { return CompareNames(a, b) == 0; }

// The text of `handle` when it belongs to `inst`.
std::shared_ptr<StringEntry> StringOf(DdeInstId inst, DdeStringHandle handle);

// Ends a server conversation: closes it, tells the callback when it had
// been accepted, and frees its handle.
void EndServerConversation(Instance& instance, DdeConvHandle handle);

// Closes the server side of an instance (listener and socket file).
void StopListening(Instance& instance);

}  // namespace dde
