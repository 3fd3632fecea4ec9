// Which file Korvalin reads, on real folders standing for the person's, the
// machine's and the sample's: every combination of what each holds, the
// path chosen and the words that say why.
#include "file_places.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "file_choice_text.h"
#include "temp_dir.h"

namespace fs = std::filesystem;

namespace {

constexpr char kName[] = "Korvalin.txt";
const std::string kSample = "10.0.0.0/8\n";

// What a place holds under the file's name.
enum class Holds {
  kNothing,
  kOwnBytes,     // a file of other bytes than the sample's
  kSampleBytes,  // a file with exactly the sample's bytes
  kNotAFile,     // a folder of that name
  kLinkNowhere,  // a link to a file that is not there
};

struct Places {
  TempDir dir;
  FilePlaces places;
  Places() {
    places = {dir.Path() + "/own", dir.Path() + "/machine", dir.Path() + "/sample", "the launcher"};
    for (const fs::path& folder : {places.own, places.machine, places.sample})
      fs::create_directory(folder);
  }
  void Put(const fs::path& folder, Holds holds) const {
    const fs::path file = folder / kName;
    switch (holds) {
      case Holds::kNothing:
        break;
      case Holds::kOwnBytes:
        std::ofstream(file, std::ios::binary) << "192.168.0.0/16\n";
        break;
      case Holds::kSampleBytes:
        std::ofstream(file, std::ios::binary) << kSample;
        break;
      case Holds::kNotAFile:
        fs::create_directory(file);
        break;
      case Holds::kLinkNowhere:
        fs::create_symlink(folder / "gone.txt", file);
        break;
    }
  }
};

struct ChoiceCase {
  Holds own;
  Holds machine;
  bool sample;
  FileSource source;
  bool make_own;
  const char* read_now;  // "own", "machine", "sample" or "" for none
  const char* why;       // a piece of the second line
};

const ChoiceCase kCases[] = {
    // The person's own file wins, whatever the machine has, even when it
    // cannot be read.
    {Holds::kOwnBytes, Holds::kNothing, true, FileSource::kOwn, false, "own", "your own\n"},
    {Holds::kOwnBytes, Holds::kOwnBytes, true, FileSource::kOwn, false, "own",
     "your own, which counts before the machine's"},
    {Holds::kOwnBytes, Holds::kNotAFile, true, FileSource::kOwn, false, "own",
     "counts before the machine's"},
    {Holds::kNotAFile, Holds::kOwnBytes, true, FileSource::kOwn, false, "own", "your own"},
    {Holds::kLinkNowhere, Holds::kOwnBytes, true, FileSource::kOwn, false, "own", "your own"},
    {Holds::kOwnBytes, Holds::kNothing, false, FileSource::kOwn, false, "own", "your own"},
    // The machine's, where the person has none or only the unchanged sample.
    {Holds::kNothing, Holds::kOwnBytes, true, FileSource::kMachine, false, "machine",
     "the machine's: you have no Korvalin.txt of your own"},
    {Holds::kNothing, Holds::kSampleBytes, false, FileSource::kMachine, false, "machine",
     "the machine's"},
    {Holds::kSampleBytes, Holds::kOwnBytes, true, FileSource::kMachine, false, "machine",
     "is the unchanged sample, which the machine's file replaces"},
    // The sample: the person's unchanged copy, or a copy made now.
    {Holds::kSampleBytes, Holds::kNothing, true, FileSource::kSample, false, "own",
     "the sample, unchanged"},
    {Holds::kNothing, Holds::kNothing, true, FileSource::kSample, true, "sample",
     "which the launcher copies to"},
    // Without the installed sample, a copy of it is a file like any other.
    {Holds::kSampleBytes, Holds::kNothing, false, FileSource::kOwn, false, "own", "your own"},
    // A start stops: the machine's cannot be read, or there is nothing.
    {Holds::kNothing, Holds::kNotAFile, true, FileSource::kMachineUnreadable, false, "",
     "cannot be read (not a file), so Korvalin does not start"},
    {Holds::kSampleBytes, Holds::kLinkNowhere, true, FileSource::kMachineUnreadable, false, "",
     "cannot be read (a link to a file that is not there)"},
    {Holds::kNothing, Holds::kNothing, false, FileSource::kNone, false, "",
     "there is no Korvalin.txt"},
};

class FileChoiceTest : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(FileChoiceTest, TakesTheFileTheRuleNames) {
  const ChoiceCase& c = GetParam();
#ifdef _WIN32
  // A person on Windows makes no symbolic links without a privilege.
  if (c.own == Holds::kLinkNowhere || c.machine == Holds::kLinkNowhere)
    GTEST_SKIP() << "no symbolic link here";
#endif
  Places at;
  at.Put(at.places.own, c.own);
  at.Put(at.places.machine, c.machine);
  if (c.sample) at.Put(at.places.sample, Holds::kSampleBytes);

  const ChosenFile chosen = ChooseFileIn(at.places, kName);
  EXPECT_EQ(chosen.choice.source, c.source);
  EXPECT_EQ(chosen.choice.make_own_from_sample, c.make_own);
  EXPECT_EQ(chosen.choice.Stops(), std::string(c.read_now).empty());
  const std::string read_now = c.read_now;
  const fs::path expected = read_now == "own"       ? at.places.own / kName
                            : read_now == "machine" ? at.places.machine / kName
                            : read_now == "sample"  ? at.places.sample / kName
                                                    : fs::path();
  EXPECT_EQ(chosen.read_now, expected);
  // What the window reads once the launcher made the copy: the person's.
  if (c.make_own) {
    EXPECT_EQ(chosen.path, at.places.own / kName);
  }

  const std::string text = ChoiceText(at.places, chosen);
  EXPECT_EQ(
      text.rfind("Korvalin.txt: " + (expected.empty() ? "none" : PathText(expected)) + "\n", 0), 0u)
      << text;
  EXPECT_NE(text.find(c.why), std::string::npos) << text;
  EXPECT_EQ(StopText(at.places, chosen).empty(), !chosen.choice.Stops());
}

INSTANTIATE_TEST_SUITE_P(EachCombination, FileChoiceTest, ::testing::ValuesIn(kCases));

TEST(FileChoice, WhatTheMachineHoldsIsReadAnewOnEveryChoice) {
  Places at;
  at.Put(at.places.sample, Holds::kSampleBytes);
  EXPECT_EQ(ChooseFileIn(at.places, kName).choice.source, FileSource::kSample);
  at.Put(at.places.machine, Holds::kOwnBytes);
  EXPECT_EQ(ChooseFileIn(at.places, kName).choice.source, FileSource::kMachine);
  fs::remove(at.places.machine / kName);
  at.Put(at.places.machine, Holds::kNotAFile);
  EXPECT_EQ(ChooseFileIn(at.places, kName).choice.source, FileSource::kMachineUnreadable);
}

TEST(FileChoice, AFileOnlyAsLongAsTheSampleIsNotTheSample) {
  // One byte more, one byte less, or a change inside: the person's own.
  for (const std::string& bytes :
       {kSample + "\n", kSample.substr(1), std::string("10.0.0.0/9\n")}) {
    Places at;
    at.Put(at.places.sample, Holds::kSampleBytes);
    at.Put(at.places.machine, Holds::kOwnBytes);
    std::ofstream(at.places.own / kName, std::ios::binary) << bytes;
    EXPECT_EQ(ChooseFileIn(at.places, kName).choice.source, FileSource::kOwn) << bytes;
  }
}

TEST(FileChoice, WithoutAFolderOfThePersonsTheMachinesOrTheSampleCounts) {
  Places at;
  at.places.own.clear();
  at.Put(at.places.sample, Holds::kSampleBytes);
  EXPECT_EQ(ChooseFileIn(at.places, kName).read_now, at.places.sample / kName);
  at.Put(at.places.machine, Holds::kOwnBytes);
  EXPECT_EQ(ChooseFileIn(at.places, kName).read_now, at.places.machine / kName);
}

}  // namespace
