// posix::UniqueFd: which descriptors are open after each way of handing one
// over. A descriptor closed twice or never is a fault the owner exists to
// prevent, so each case looks at the kernel's table, not at Get().
#include "platform/unique_fd.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <utility>

namespace {

bool IsOpen(int fd) { return fcntl(fd, F_GETFD) != -1; }

struct Pipe {
  int ends[2] = {-1, -1};
  Pipe() { EXPECT_EQ(pipe2(ends, O_CLOEXEC), 0); }
};

struct HandOverCase {
  const char* name;
  // Gets the two ends of a fresh pipe; the first is given to an owner.
  std::function<void(int first, int second)> act;
  bool first_open_after;
  bool second_open_after;
};

const HandOverCase kCases[] = {
    {"the owner going closes it", [](int first, int) { posix::UniqueFd owner(first); }, false,
     true},
    {"Release gives it up open",
     [](int first, int) {
       posix::UniqueFd owner(first);
       EXPECT_EQ(owner.Release(), first);
       EXPECT_FALSE(owner.Valid());
     },
     true, true},
    {"Reset closes the old and owns the new",
     [](int first, int second) {
       posix::UniqueFd owner(first);
       owner.Reset(second);
       EXPECT_FALSE(IsOpen(first));
       EXPECT_TRUE(IsOpen(second));
     },
     false, false},
    {"a move hands it over without closing it",
     [](int first, int) {
       posix::UniqueFd source(first);
       posix::UniqueFd target(std::move(source));
       EXPECT_FALSE(source.Valid());
       EXPECT_TRUE(IsOpen(first));
       EXPECT_EQ(target.Get(), first);
     },
     false, true},
    {"a move assignment closes what the target held",
     [](int first, int second) {
       posix::UniqueFd target(first);
       posix::UniqueFd source(second);
       target = std::move(source);
       EXPECT_FALSE(IsOpen(first));
       EXPECT_EQ(target.Get(), second);
     },
     false, false},
};

TEST(UniqueFd, EachHandOverLeavesTheRightDescriptorsOpen) {
  for (const HandOverCase& hand_over : kCases) {
    SCOPED_TRACE(hand_over.name);
    Pipe pipe;
    hand_over.act(pipe.ends[0], pipe.ends[1]);
    EXPECT_EQ(IsOpen(pipe.ends[0]), hand_over.first_open_after);
    EXPECT_EQ(IsOpen(pipe.ends[1]), hand_over.second_open_after);
    for (int end : pipe.ends)
      if (IsOpen(end)) close(end);
  }
}

TEST(UniqueFd, AnEmptyOwnerClosesNothing) {
  Pipe pipe;
  {
    posix::UniqueFd failed_open(-1);
    EXPECT_FALSE(failed_open.Valid());
    posix::UniqueFd empty;
    empty.Reset();
  }
  EXPECT_TRUE(IsOpen(pipe.ends[0]));
  EXPECT_TRUE(IsOpen(pipe.ends[1]));
  close(pipe.ends[0]);
  close(pipe.ends[1]);
}

}  // namespace
