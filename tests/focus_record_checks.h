// Checks shared by the focus record's tests on every system: what hosts of
// the record in `place` decide between them, whichever system keeps it.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <set>
#include <string>

#include "focus_record.h"

// The wall clock in ms, as a browser's Date.now() gives it.
inline std::int64_t BrowserNow() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// A report of a focus that comes now: a value the host has not heard yet.
inline void FocusedNow(FocusRecord& record) {
  static std::int64_t last = 0;
  last = std::max(last + 1, BrowserNow());
  record.Reported(last);
}

inline std::set<std::string> Names(const std::filesystem::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.insert(entry.path().filename().string());
  return names;
}

// Neither focused yet: both answer, as lone hosts do; then the one focused
// last, each way round.
inline void ExpectTheBrowserFocusedLastInFrontBothWays(const std::filesystem::path& place) {
  FocusRecord firefox(place);
  FocusRecord chromium(place);
  EXPECT_TRUE(firefox.InFront());
  EXPECT_TRUE(chromium.InFront());
  FocusedNow(firefox);
  EXPECT_TRUE(firefox.InFront());
  EXPECT_FALSE(chromium.InFront());
  FocusedNow(chromium);
  EXPECT_FALSE(firefox.InFront());
  EXPECT_TRUE(chromium.InFront());
  FocusedNow(firefox);
  EXPECT_TRUE(firefox.InFront());
  EXPECT_FALSE(chromium.InFront());
}

// The extension keeps its browser's focus time across a restart of the
// host: the new host takes it at its age, neither as a focus of now nor as
// none at all.
inline void ExpectAHostStartedAgainToKeepItsBrowsersFocusTime(const std::filesystem::path& place) {
  const std::int64_t firefox_at = BrowserNow() - 3000;
  const std::int64_t chromium_at = firefox_at + 1000;
  FocusRecord firefox(place);
  firefox.Reported(firefox_at);
  {
    FocusRecord chromium(place);
    chromium.Reported(chromium_at);
    ASSERT_FALSE(firefox.InFront());
  }
  // Chromium's host started again while Chromium is behind: it had the
  // focus last, and has it back.
  FocusRecord chromium(place);
  chromium.Reported(chromium_at);
  EXPECT_TRUE(chromium.InFront());
  EXPECT_FALSE(firefox.InFront());
  // Firefox's host started again: its focus came first, and stays first.
  FocusRecord firefox_again(place);
  firefox_again.Reported(firefox_at);
  EXPECT_FALSE(firefox_again.InFront());
  EXPECT_TRUE(chromium.InFront());
}
