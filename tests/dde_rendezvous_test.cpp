// Where the servers of one user meet, and that no other user can take that
// place first: the places tried without XDG_RUNTIME_DIR, each claimed
// beforehand by a process that became another user, in a mount namespace
// of the test's own so that /tmp, /run/user and the home directory are
// fresh and nothing of the machine's is touched.
#include "platform/dde/dde_rendezvous.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "dde_test_server.h"
#include "other_user.h"
#include "platform/ddeml.h"

namespace {

// The exit code of `body` run in a child with fresh, private /tmp,
// /run/user and home directory of root; 99 and up when they could not be
// made.
int InPrivateMounts(const std::function<int()>& body) {
  pid_t pid = fork();
  if (pid == 0) {
    if (unshare(CLONE_NEWNS) != 0) _exit(99);
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) _exit(100);
    if (mkdir("/run/user", 0755) != 0 && errno != EEXIST) _exit(101);
    if (mount("tmpfs", "/tmp", "tmpfs", 0, "mode=1777") != 0 ||
        mount("tmpfs", "/run/user", "tmpfs", 0, "mode=0755") != 0 ||
        mount("tmpfs", "/root", "tmpfs", 0, "mode=0700") != 0)
      _exit(102);
    unsetenv("XDG_RUNTIME_DIR");
    _exit(body());
  }
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return 98;
  return WEXITSTATUS(status);
}

// What another user manages at `path`: 0 when neither a directory nor a
// symlink could be made there.
int OtherUserClaims(const std::string& path) {
  const std::string old_place = "/tmp/dde-" + std::to_string(geteuid());
  pid_t pid = fork();
  if (pid == 0) {
    if (!BecomeUser(kNobody)) _exit(3);
    const bool made = mkdir(path.c_str(), 0777) == 0 || symlink("/tmp", path.c_str()) == 0;
    // The place used before, in a directory open to all, is taken at will:
    // it must not matter.
    mkdir(old_place.c_str(), 0777);
    _exit(made ? 1 : 0);
  }
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return 4;
  return WEXITSTATUS(status);
}

// A server of ours offers a name there, and a client of ours reaches it.
bool ServesAndIsReached() {
  DdeTestServer server({"Browser"}, [](const DdeCallbackEvent& event) {
    return event.Type == XTYP_CONNECT ? DdeAnswer::Accept() : DdeAnswer::Refuse();
  });
  if (!server.Ok()) return false;
  DdeInstId client = 0;
  if (DdeInitialize(
          &client, [](const DdeCallbackEvent&) { return DdeAnswer::Refuse(); }, 0) !=
      DMLERR_NO_ERROR)
    return false;
  DdeConvHandle conv =
      DdeConnect(client, DdeCreateStringHandle(client, "Browser", CP_WINANSI),
                 DdeCreateStringHandle(client, "WWW_GetWindowInfo", CP_WINANSI), nullptr);
  const bool reached = conv != nullptr;
  if (conv != nullptr) DdeDisconnect(conv);
  DdeUninitialize(client);
  return reached;
}

struct PlaceCase {
  const char* what;
  std::function<bool()> prepare;  // what the machine holds beforehand
  const char* expected;
};

bool MakeDir(const char* path, mode_t mode, uid_t owner) {
  return mkdir(path, mode) == 0 && chmod(path, mode) == 0 && chown(path, owner, owner) == 0;
}

const PlaceCase kPlaces[] = {
    {"no runtime directory: the home directory", [] { return true; }, "/root/.dde"},
    {"the login manager's runtime directory", [] { return MakeDir("/run/user/0", 0700, 0); },
     "/run/user/0/dde"},
    {"a runtime directory of another user is passed over",
     [] { return MakeDir("/run/user/0", 0700, kNobody); }, "/root/.dde"},
    {"a runtime directory open to others is passed over",
     [] { return MakeDir("/run/user/0", 0777, 0); }, "/root/.dde"},
};

TEST(RendezvousPlace, WithoutXdgRuntimeDirNoOtherUserCanTakeItFirst) {
  if (geteuid() != 0) GTEST_SKIP() << "becoming another user and mounting need root";
  for (const PlaceCase& c : kPlaces) {
    const int code = InPrivateMounts([&c] {
      if (!c.prepare()) return 10;
      const std::string place = dde::RendezvousPath();
      if (OtherUserClaims(place) != 0) return 11;
      if (!ServesAndIsReached()) return 12;
      return place == c.expected ? 0 : 13;
    });
    // 11: another user made the directory first; 12: so our server could
    // not offer its name; 13: the place is another than the expected one.
    EXPECT_EQ(code, 0) << c.what;
  }
}

// A place that another user did take (a home directory open to all) is
// refused, and the refusal names the directory and its owner.
TEST(RendezvousPlace, ARefusalNamesTheDirectoryAndItsOwner) {
  if (geteuid() != 0) GTEST_SKIP() << "becoming another user and mounting need root";
  const int code = InPrivateMounts([] {
    if (chmod("/root", 0777) != 0) return 10;
    if (OtherUserClaims("/root/.dde") != 1) return 11;
    if (ServesAndIsReached()) return 12;
    const std::string refusal = dde::RendezvousRefusal(dde::RendezvousPath());
    return refusal == "/root/.dde is a directory of uid 65534 (nobody), not of uid 0 (root)" ? 0
                                                                                             : 13;
  });
  EXPECT_EQ(code, 0);
}

TEST(RendezvousRefusal, SaysWhatIsThereAndWhoseItIs) {
  char dir_template[] = "/tmp/rendezvous-XXXXXX";
  ASSERT_NE(mkdtemp(dir_template), nullptr);
  const std::string base = dir_template;
  const std::string dir = base + "/dde";
  EXPECT_EQ(dde::RendezvousRefusal(dir), dir + " does not exist");
  ASSERT_TRUE(dde::PrepareRendezvous(dir));
  EXPECT_EQ(dde::RendezvousRefusal(dir), "");
  ASSERT_EQ(chmod(dir.c_str(), 0750), 0);
  EXPECT_EQ(dde::RendezvousRefusal(dir), dir + " is open to others (mode 0750; it must be 0700)");
  ASSERT_EQ(rmdir(dir.c_str()), 0);
  ASSERT_EQ(symlink(base.c_str(), dir.c_str()), 0);
  EXPECT_EQ(dde::RendezvousRefusal(dir).rfind(dir + " is a symlink of uid ", 0), 0u)
      << dde::RendezvousRefusal(dir);
  ASSERT_EQ(unlink(dir.c_str()), 0);
  // A directory whose path leaves no room for a socket's name in it.
  const std::string deep = base + "/" + std::string(80, 'd');
  ASSERT_EQ(mkdir(deep.c_str(), 0700), 0);
  ASSERT_TRUE(dde::PrepareRendezvous(deep + "/dde"));
  EXPECT_NE(dde::RendezvousRefusal(deep + "/dde").find(" bytes, too long for the sockets in it"),
            std::string::npos)
      << dde::RendezvousRefusal(deep + "/dde");
  ASSERT_EQ(rmdir((deep + "/dde").c_str()), 0);
  ASSERT_EQ(rmdir(deep.c_str()), 0);
  ASSERT_EQ(rmdir(base.c_str()), 0);
}

}  // namespace
