// The focus record's Windows part: the host of the browser focused last
// answers, among living hosts whose entries are files held with LockFileEx;
// a host started again keeps its browser's focus time; a missing folder is
// made when it can be; entries no living host holds are removed, folders
// are left, and a living host's entry cannot be removed.
// (A host killed is tried end to end: e2e/browser_host_windows_test.py.)
#include <windows.h>
// After <windows.h>:
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "focus_record.h"
#include "focus_record_checks.h"
#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;

class FocusRecordWin32Test : public ::testing::Test {
 protected:
  TempDir dir_;
  fs::path place_ = fs::path(dir_.Path()) / "Korvalin";
  fs::path folder_ = place_ / "focus";
};

TEST_F(FocusRecordWin32Test, TheBrowserFocusedLastIsInFrontBothWays) {
  ExpectTheBrowserFocusedLastInFrontBothWays(place_);
  EXPECT_FALSE(fs::exists(place_ / "focus")) << "the last host took the folder it made";
  EXPECT_TRUE(fs::is_directory(place_)) << "the folder is made with its parent";
}

TEST_F(FocusRecordWin32Test, AHostThatEndedCountsForNothingAndTheLastTakesTheFolder) {
  {
    FocusRecord firefox(place_);
    FocusedNow(firefox);
    {
      FocusRecord chromium(place_);
      FocusedNow(chromium);
      EXPECT_FALSE(firefox.InFront());
      EXPECT_EQ(Names(folder_).size(), 2u);
    }
    EXPECT_TRUE(firefox.InFront());
    EXPECT_EQ(Names(folder_).size(), 1u);
  }
  EXPECT_FALSE(fs::exists(folder_));
}

TEST_F(FocusRecordWin32Test, AHostStartedAgainKeepsItsBrowsersFocusTime) {
  ExpectAHostStartedAgainToKeepItsBrowsersFocusTime(place_);
}

// Entries as a host that died leaves them (no one holds them, though they
// carry a later time), and a folder of an entry's name: the first go at
// the first reading, the folder stays; an entry held as a living host
// holds its own counts.
TEST_F(FocusRecordWin32Test, EntriesNoLivingHostHoldsAreRemoved) {
  FocusRecord ours(place_);
  FocusedNow(ours);
  const std::string later(8, '\x7f');  // the greatest time there is
  for (const char* name : {"dead-1.host", "dead-2.host"})
    std::ofstream(folder_ / name, std::ios::binary) << later;
  fs::create_directory(folder_ / "folder.host");
  EXPECT_TRUE(ours.InFront());
  std::set<std::string> left = Names(folder_);
  EXPECT_EQ(left.count("dead-1.host") + left.count("dead-2.host"), 0u);
  EXPECT_EQ(left.count("folder.host"), 1u);

  HANDLE living = CreateFileW((folder_ / "living.host").c_str(), GENERIC_READ | GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(living, INVALID_HANDLE_VALUE);
  DWORD written = 0;
  ASSERT_TRUE(WriteFile(living, later.data(), 8, &written, nullptr));
  OVERLAPPED hold = {};
  hold.Offset = 8;
  ASSERT_TRUE(
      LockFileEx(living, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &hold));
  EXPECT_FALSE(ours.InFront()) << "a living entry focused later";
  CloseHandle(living);
  EXPECT_TRUE(ours.InFront()) << "its host is gone";
}

// A clean-up cannot take a living host's entry, nor so the folder: the
// hosts go on choosing as before.
TEST_F(FocusRecordWin32Test, ALivingHostsEntryCannotBeRemoved) {
  FocusRecord firefox(place_);
  FocusRecord chromium(place_);
  FocusedNow(chromium);
  FocusedNow(firefox);
  for (const auto& entry : fs::directory_iterator(folder_))
    EXPECT_FALSE(DeleteFileW(entry.path().c_str())) << entry.path();
  EXPECT_FALSE(RemoveDirectoryW(folder_.c_str()));
  EXPECT_TRUE(firefox.InFront());
  EXPECT_FALSE(chromium.InFront());
}

// A host that could not make its entry (its place was taken by a file)
// answers as a lone host does, and makes the folder and its entry once it
// can, with the time its browser told it meanwhile.
TEST_F(FocusRecordWin32Test, AMissingFolderIsMadeWhenItCanBe) {
  std::ofstream(place_) << "in the way";
  FocusRecord chromium(place_);
  FocusedNow(chromium);
  EXPECT_TRUE(chromium.InFront());
  EXPECT_FALSE(fs::is_directory(folder_));
  fs::remove(place_);
  EXPECT_TRUE(chromium.InFront()) << "the next request, which makes the entry";
  FocusRecord firefox(place_);
  EXPECT_FALSE(firefox.InFront()) << "Chromium's entry, made again, carries its focus";
  EXPECT_EQ(Names(folder_).size(), 2u);
  FocusedNow(firefox);
  EXPECT_TRUE(firefox.InFront());
  EXPECT_FALSE(chromium.InFront());
}

}  // namespace
