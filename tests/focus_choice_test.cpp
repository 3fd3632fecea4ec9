// The rules both systems' hosts choose by: what becomes of each entry read,
// which host answers, and the time a report's focusedAt stands for.
#include "focus_choice.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace {

using focus::EntryFacts;
using focus::Fate;
using Kind = EntryFacts::Kind;

// Builds one entry's facts. focused_at defaults to 0, which Answers reads as never focused. The
// default name differs from the "own.host" that Answers is asked about.
EntryFacts Facts(Kind kind, bool ours, bool closed, bool held, std::int64_t at = 0,
                 const std::string& name = "other.host") {
  EntryFacts facts;
  facts.name = name;
  facts.kind = kind;
  facts.ours = ours;
  facts.closed = closed;
  facts.held = held;
  facts.focused_at = at;
  return facts;
}

TEST(FocusChoice, WhatBecomesOfEachEntry) {
  // A file of ours that is closed to others and held counts, and unheld it is dead. Any other
  // non-folder is a stray. Dead and stray entries go, while a folder is left, whoever owns it.
  const struct {
    const char* what;
    EntryFacts facts;
    bool may_be_living;
    Fate fate;
    bool removed;
  } cases[] = {
      {"a living host of ours", Facts(Kind::kFile, true, true, true), true, Fate::kCounts, false},
      {"a host of ours that died", Facts(Kind::kFile, true, true, false), true, Fate::kDead, true},
      {"another user's, held", Facts(Kind::kFile, false, true, true), false, Fate::kStray, true},
      {"open to others, held", Facts(Kind::kFile, true, false, true), false, Fate::kStray, true},
      {"a symlink, a pipe", Facts(Kind::kOther, true, true, true), false, Fate::kStray, true},
      {"a folder", Facts(Kind::kFolder, true, true, true), false, Fate::kLeft, false},
      {"another user's folder", Facts(Kind::kFolder, false, false, false), false, Fate::kLeft,
       false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(focus::MayBeLiving(c.facts), c.may_be_living) << c.what;
    EXPECT_EQ(focus::FateOf(c.facts), c.fate) << c.what;
    // Goes is given only the fate, so whether an entry is removed follows from its fate, not from
    // its facts.
    EXPECT_EQ(focus::Goes(focus::FateOf(c.facts)), c.removed) << c.what;
  }
}

TEST(FocusChoice, EntryNamesEndInHost) {
  EXPECT_TRUE(focus::IsEntryName("12-0-345.host"));
  // A name must end in ".host" with something before it; a suffix after ".host", or no ".host" at
  // all, is refused.
  for (const char* name : {".host", "12-0-345.host.new", "12-0-345.new", ".", "..", "host"})
    EXPECT_FALSE(focus::IsEntryName(name)) << name;
}

TEST(FocusChoice, TheHostFocusedLastAnswers) {
  const EntryFacts living_earlier = Facts(Kind::kFile, true, true, true, 100);
  const EntryFacts living_later = Facts(Kind::kFile, true, true, true, 300);
  // A time of 0 means never focused: it never keeps the own host from answering, but a
  // never-focused own host gives way to any focused entry that counts.
  const EntryFacts never = Facts(Kind::kFile, true, true, true, 0);
  const struct {
    const char* what;
    std::int64_t own;
    std::vector<EntryFacts> others;
    bool answers;
  } cases[] = {
      {"alone", 0, {}, true},
      {"focused after the other", 200, {living_earlier}, true},
      {"focused before the other", 200, {living_later}, false},
      {"one of several is later", 200, {living_earlier, living_later, never}, false},
      {"never focused, the other was", 0, {living_earlier}, false},
      {"focused, the other never", 200, {never}, true},
      {"neither focused: both answer", 0, {never}, true},
      {"a later host that died", 200, {Facts(Kind::kFile, true, true, false, 300)}, true},
      {"a later entry of another user", 200, {Facts(Kind::kFile, false, true, true, 300)}, true},
      {"a later entry open to others", 200, {Facts(Kind::kFile, true, false, true, 300)}, true},
  };
  // Only others that count are weighed, so later entries that are dead, another user's or open to
  // others leave the own host at 200 answering.
  for (const auto& c : cases)
    EXPECT_EQ(focus::Answers("own.host", c.own, c.others), c.answers) << c.what;
}

TEST(FocusChoice, OfTwoFocusesAtOneTimeExactlyOneAnswers) {
  const EntryFacts a = Facts(Kind::kFile, true, true, true, 500, "a.host");
  const EntryFacts b = Facts(Kind::kFile, true, true, true, 500, "b.host");
  // Only the names differ, so they settle the tie, and the two hosts never both answer nor both
  // stay silent.
  EXPECT_NE(focus::Answers(a.name, a.focused_at, {b}), focus::Answers(b.name, b.focused_at, {a}));
}

TEST(FocusChoice, TheTimeAReportStandsFor) {
  // Nanoseconds per millisecond: boot is 7,200,000 ms times 1,000,000, which is 7.2e12 ns, while
  // wall and the reports are in ms.
  constexpr std::int64_t kMs = 1000000;
  const std::int64_t wall = 1750000000000;      // the wall clock now, in ms
  const std::int64_t boot = 7200 * 1000 * kMs;  // two hours since boot
  const std::int64_t max = std::numeric_limits<std::int64_t>::max();
  const std::int64_t min = std::numeric_limits<std::int64_t>::min();
  // A report of 0 or less, or one equal to the previous, is no new focus, and after an earlier
  // focus any new value means now. A first report is placed at its age: wall - 3000 gives boot -
  // 3000 ms, a report ahead of the wall clock gives now, and an age of 7200 s or more gives 1.
  const struct {
    const char* what;
    std::int64_t previous, report;
    std::optional<std::int64_t> time;
  } cases[] = {
      {"no focus yet", 0, 0, std::nullopt},
      {"no focus after one", wall - 5, 0, std::nullopt},
      {"a value no browser sends", 0, -5, std::nullopt},
      {"the lowest value", 0, min, std::nullopt},
      {"the same focus again", wall - 5000, wall - 5000, std::nullopt},
      {"a new focus: now, whatever its value", wall - 5000, 17, boot},
      {"the first heard: at its age", 0, wall - 3000, boot - 3000 * kMs},
      {"the first heard, just now", 0, wall, boot},
      {"the first heard, ahead of the wall clock: now", 0, wall + 60000, boot},
      {"the highest value", 0, max, boot},
      {"the first heard, from before boot: the earliest", 0, wall - 7300 * 1000, 1},
      {"the first heard, at boot exactly: the earliest", 0, wall - 7200 * 1000, 1},
      {"the first heard, from 1970", 0, 1, 1},
  };
  for (const auto& c : cases)
    EXPECT_EQ(focus::FocusTimeOf(c.previous, c.report, wall, boot), c.time) << c.what;
}

}  // namespace
