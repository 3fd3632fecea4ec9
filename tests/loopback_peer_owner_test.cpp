// Whose socket took a connection on 127.0.0.1, asked of the kernel as the
// bridge asks it, against listeners made by our own user and by another.
#include "loopback_peer_owner.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <optional>
#include <string>

#include "endpoint_of_user.h"
#include "other_user.h"

namespace {

// A connected socket to 127.0.0.1:port, or -1.
int ConnectTo(unsigned port) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

unsigned LocalPort(int fd) {
  sockaddr_in address = {};
  socklen_t length = sizeof address;
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  return ntohs(address.sin_port);
}

class ListenerUsers : public ::testing::TestWithParam<uid_t> {};

TEST_P(ListenerUsers, TheSocketThatTookTheConnectionIsItsListenersMakers) {
  if (GetParam() != geteuid() && geteuid() != 0) GTEST_SKIP() << "needs root for another user";
  EndpointOfUser endpoint(GetParam(), "{}");
  ASSERT_NE(endpoint.Port(), 0u);
  int fd = ConnectTo(endpoint.Port());
  ASSERT_GE(fd, 0);
  unsigned local = LocalPort(fd);

  EXPECT_EQ(bridge::LoopbackPeerOwner(local, endpoint.Port()), std::optional<uid_t>(GetParam()));
  // The lookup goes by which end is whose: from the other side it finds our
  // own socket.
  EXPECT_EQ(bridge::LoopbackPeerOwner(endpoint.Port(), local), std::optional<uid_t>(geteuid()));
  close(fd);
}

INSTANTIATE_TEST_SUITE_P(OursAndNobody, ListenerUsers, ::testing::Values(geteuid(), kNobody),
                         [](const auto& info) {
                           return info.param == kNobody ? std::string("Nobody")
                                                        : std::string("SameUser");
                         });

TEST(LoopbackPeerOwner, NoConnectionAndNoPortHaveNoOwner) {
  EXPECT_EQ(bridge::LoopbackPeerOwner(0, 80), std::nullopt);
  EXPECT_EQ(bridge::LoopbackPeerOwner(80, 65536), std::nullopt);
  // A listener alone: nothing is connected to it from that port.
  EndpointOfUser endpoint(geteuid(), "{}");
  ASSERT_NE(endpoint.Port(), 0u);
  EXPECT_EQ(bridge::LoopbackPeerOwner(1, endpoint.Port()), std::nullopt);
}

}  // namespace
