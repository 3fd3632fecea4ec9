// The state behind the handles of ddeml.h, shared by its client and server
// halves. Not for use outside them.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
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

// Every live instance and handle of the process. The lock guards only the
// maps; a found object is used without it, by the thread that owns it, so
// no wait ever happens under the lock.
class Registry {
 public:
  static Registry& Get();

  DdeInstId AddInstance(std::shared_ptr<Instance> instance);
  std::shared_ptr<Instance> FindInstance(DdeInstId inst);
  std::shared_ptr<Instance> TakeInstance(DdeInstId inst);

  DdeConvHandle AddConversation(std::shared_ptr<Conversation> conversation);
  std::shared_ptr<Conversation> FindConversation(DdeConvHandle handle);
  std::shared_ptr<Conversation> TakeConversation(DdeConvHandle handle);
  std::vector<DdeConvHandle> ConversationsOf(DdeInstId inst);

  DdeStringHandle AddString(std::shared_ptr<StringEntry> entry);
  std::shared_ptr<StringEntry> FindString(DdeStringHandle handle);
  std::shared_ptr<StringEntry> TakeString(DdeStringHandle handle);
  void RemoveStringsOf(DdeInstId inst);

 private:
  std::mutex mutex_;
  DdeInstId next_instance_ = 1;
  std::uintptr_t next_handle_ = 1;
  std::map<DdeInstId, std::shared_ptr<Instance>> instances_;
  std::map<std::uintptr_t, std::shared_ptr<Conversation>> conversations_;
  std::map<std::uintptr_t, std::shared_ptr<StringEntry>> strings_;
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
