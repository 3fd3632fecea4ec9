// The range file's replacement on either system: the new file takes the
// old one's place only when committed, whole, with the old one's
// permissions; dropped, it leaves the old file and nothing beside it; and
// two names of one file have one identity.
#include "output_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;

std::string Contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> Names(const TempDir& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir.Path()))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

ReplacingFile Open(const std::string& path) {
  auto opened = ReplacingFile::Open(path);
  if (const std::string* error = std::get_if<std::string>(&opened)) ADD_FAILURE() << *error;
  return std::move(std::get<ReplacingFile>(opened));
}

TEST(OutputFile, ACommitReplacesTheFileWhole) {
  TempDir dir;
  const std::string path = dir.Write("Korvalin.txt", "192.168.0.0/16\n");
  {
    ReplacingFile file = Open(path);
    EXPECT_FALSE(file.Write("10.0.0.0/8\n"));
    EXPECT_FALSE(file.Write("10.1.0.0/16\n"));
    // Until the commit the old file is there as it was.
    EXPECT_EQ(Contents(path), "192.168.0.0/16\n");
    EXPECT_FALSE(file.Commit());
  }
  EXPECT_EQ(Contents(path), "10.0.0.0/8\n10.1.0.0/16\n");
  EXPECT_EQ(Names(dir), std::vector<std::string>{"Korvalin.txt"});
}

TEST(OutputFile, DroppedUncommittedItLeavesTheFileAndNothingBeside) {
  TempDir dir;
  const std::string path = dir.Write("Korvalin.txt", "192.168.0.0/16\n");
  {
    ReplacingFile file = Open(path);
    EXPECT_FALSE(file.Write("10.0.0.0/8\n"));
  }
  EXPECT_EQ(Contents(path), "192.168.0.0/16\n");
  EXPECT_EQ(Names(dir), std::vector<std::string>{"Korvalin.txt"});
}

TEST(OutputFile, AFirstFileIsMadeOnCommitOnly) {
  TempDir dir;
  const std::string path = dir.Path("Korvalin.txt");
  ReplacingFile file = Open(path);
  EXPECT_FALSE(file.Write("10.0.0.0/8\n"));
  EXPECT_FALSE(fs::exists(path));
  EXPECT_FALSE(file.Commit());
  EXPECT_EQ(Contents(path), "10.0.0.0/8\n");
}

TEST(OutputFile, AFolderThatIsNotThereIsToldAtOnce) {
  TempDir dir;
  auto opened = ReplacingFile::Open(dir.Path("missing/Korvalin.txt"));
  const std::string* error = std::get_if<std::string>(&opened);
  ASSERT_TRUE(error);
  EXPECT_EQ(error->rfind("cannot be written beside it: ", 0), 0u) << *error;
}

TEST(OutputFile, TheOldFilesPermissionsStay) {
  TempDir dir;
  const std::string path = dir.Write("Korvalin.txt", "192.168.0.0/16\n");
  // On either system: the one permission both can say, no writing.
  fs::permissions(path, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  const fs::perms before = fs::status(path).permissions();
  ReplacingFile file = Open(path);
  EXPECT_FALSE(file.Write("10.0.0.0/8\n"));
  ASSERT_FALSE(file.Commit());
  EXPECT_EQ(Contents(path), "10.0.0.0/8\n");
  EXPECT_EQ(fs::status(path).permissions(), before);
  fs::permissions(path, fs::perms::owner_write, fs::perm_options::add);
}

TEST(OutputFile, TwoNamesOfOneFileHaveOneIdentity) {
  TempDir dir;
  const std::string list = dir.Write("office.txt", "10.0.0.0/8\n");
  const std::string other = dir.Write("other.txt", "10.0.0.0/8\n");
  fs::create_hard_link(list, dir.Path("link.txt"));
  ASSERT_TRUE(IdentityOfPath(list));
  EXPECT_TRUE(IdentityOfPath(list) == IdentityOfPath(dir.Path("link.txt")));
  EXPECT_TRUE(IdentityOfPath(list) == IdentityOfPath(dir.Path(".") + "/office.txt"));
  EXPECT_FALSE(IdentityOfPath(list) == IdentityOfPath(other));
  EXPECT_FALSE(IdentityOfPath(dir.Path("missing.txt")));
}

}  // namespace
