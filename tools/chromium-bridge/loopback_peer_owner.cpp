#include "loopback_peer_owner.h"

#include <errno.h>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>

#include "platform/unique_fd.h"

namespace bridge {
namespace {

std::uint16_t NetworkPort(unsigned port) { return htons(static_cast<std::uint16_t>(port)); }

}  // namespace

std::optional<uid_t> LoopbackPeerOwner(unsigned local_port, unsigned peer_port) {
  if (local_port == 0 || local_port > 65535 || peer_port == 0 || peer_port > 65535)
    return std::nullopt;
  posix::UniqueFd netlink(socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG));
  if (!netlink.Valid()) return std::nullopt;

  // One socket looked up by its four-tuple, seen from the peer's side: its
  // source is the peer's port, its destination ours. Without NLM_F_DUMP the
  // kernel answers the lookup before sendto returns.
  struct {
    nlmsghdr header;
    inet_diag_req_v2 request;
  } query;
  std::memset(&query, 0, sizeof query);
  query.header.nlmsg_len = sizeof query;
  query.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
  query.header.nlmsg_flags = NLM_F_REQUEST;
  query.request.sdiag_family = AF_INET;
  query.request.sdiag_protocol = IPPROTO_TCP;
  query.request.idiag_states = 1u << TCP_ESTABLISHED;
  query.request.id.idiag_sport = NetworkPort(peer_port);
  query.request.id.idiag_dport = NetworkPort(local_port);
  query.request.id.idiag_src[0] = htonl(INADDR_LOOPBACK);
  query.request.id.idiag_dst[0] = htonl(INADDR_LOOPBACK);
  query.request.id.idiag_cookie[0] = INET_DIAG_NOCOOKIE;
  query.request.id.idiag_cookie[1] = INET_DIAG_NOCOOKIE;
  sockaddr_nl kernel = {};
  kernel.nl_family = AF_NETLINK;
  ssize_t sent;
  do {
    sent = sendto(netlink.Get(), &query, sizeof query, 0, reinterpret_cast<sockaddr*>(&kernel),
                  sizeof kernel);
  } while (sent < 0 && errno == EINTR);
  if (sent != static_cast<ssize_t>(sizeof query)) return std::nullopt;

  alignas(nlmsghdr) char reply[4096];
  ssize_t got;
  do {
    got = recv(netlink.Get(), reply, sizeof reply, MSG_DONTWAIT);
  } while (got < 0 && errno == EINTR);
  if (got <= 0) return std::nullopt;
  const auto* header = reinterpret_cast<const nlmsghdr*>(reply);
  // An error message (no such socket) or anything but one whole answer.
  if (!NLMSG_OK(header, static_cast<unsigned>(got)) || header->nlmsg_type != SOCK_DIAG_BY_FAMILY ||
      header->nlmsg_len < NLMSG_LENGTH(sizeof(inet_diag_msg)))
    return std::nullopt;
  const auto* found = static_cast<const inet_diag_msg*>(NLMSG_DATA(header));
  // Only an established socket tells its owner: for a handshake the peer's
  // side has not finished, or a connection that is closing, the kernel
  // reports 0, which would pass for root.
  if (found->idiag_state != TCP_ESTABLISHED || found->id.idiag_sport != NetworkPort(peer_port) ||
      found->id.idiag_dport != NetworkPort(local_port))
    return std::nullopt;
  return static_cast<uid_t>(found->idiag_uid);
}

}  // namespace bridge
