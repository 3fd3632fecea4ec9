// The tests' temporary files: a file that a test rewrites while a program
// reads it (a stand-in browser's reply file, read for every request) is
// always seen whole, the old bytes or the new, never empty or half. (Windows
// may refuse to open it for the moment its replacement takes; POSIX never
// does.)
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <iterator>
#include <thread>

namespace {

TEST(TempDir, AFileRewrittenIsNeverSeenEmptyOrHalf) {
  TempDir dir;
  const std::string first(4096, 'a'), second(8192, 'b');
  const std::string path = dir.Write("page", first);
  std::atomic<bool> done{false};
  std::thread writer([&] {
    for (int i = 0; !done; ++i) dir.Write("page", i % 2 ? first : second);
  });
  int torn = 0, unopened = 0;
  for (int read = 0; read < 5000; ++read) {
    std::ifstream in(path, std::ios::binary);
    if (!in.is_open()) {
      ++unopened;
      continue;
    }
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes != first && bytes != second) ++torn;
  }
  done = true;
  writer.join();
  EXPECT_EQ(torn, 0);
#ifndef _WIN32
  EXPECT_EQ(unopened, 0);
#endif
}

TEST(TempDir, ARewrittenFileKeepsItsPermissions) {
  TempDir dir;
  const std::string path = dir.Write("script", "#!/bin/sh\n");
  // 0700 where the system has modes; on Windows, only writable.
  std::filesystem::permissions(path, std::filesystem::perms::owner_all);
  const std::filesystem::perms before = std::filesystem::status(path).permissions();
  dir.Write("script", "#!/bin/sh\nexit 0\n");
  EXPECT_EQ(std::filesystem::status(path).permissions(), before);
  EXPECT_FALSE(std::filesystem::exists(path + ".writing"));
}

}  // namespace
