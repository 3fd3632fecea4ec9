// Which file Korvalin reads, started from the menu, for each of its two
// files: the person's own, else the machine's, else the sample. One rule
// for korvalin-check and the launchers of both systems, so that what the
// check reports is what the window reads.
//
// The person decides: a file of theirs always wins, whatever it holds and
// even when it cannot be read (the window's error box then says so, as it
// would have before a machine's file existed). Only a copy of the sample
// that the person never changed is not a choice of theirs: the launcher
// made it on a first start, and an administrator's file put on the machine
// later must reach that person too. Each of the two files is chosen on its
// own.
#pragma once

#include <string>

// What one place holds under the file's name.
enum class PlaceState {
  kAbsent,      // nothing of that name
  kReadable,    // a file that can be read
  kUnreadable,  // something of that name that cannot be read as a file
};

// What the three places hold for one of the two files.
struct FileFacts {
  // The person's folder: anything of that name counts as theirs, a link
  // or a folder too; so does a file that cannot be read.
  PlaceState own = PlaceState::kAbsent;
  // The person's file holds exactly the installed sample's bytes.
  bool own_is_sample = false;
  PlaceState machine = PlaceState::kAbsent;
  // Why the machine's file cannot be read, in words ("Permission denied").
  std::string machine_problem;
  // The sample installed with the program can be read.
  bool sample_readable = false;
};

enum class FileSource {
  kOwn,      // the person's own file
  kMachine,  // the machine's: the person has none, or only the unchanged sample
  kSample,   // the sample: the person's unchanged copy, or one made from it now
  // A start stops: the machine's file would count but cannot be read. It is
  // never passed over for the sample, which would give the person a region
  // the administrator did not mean without a word.
  kMachineUnreadable,
  // A start stops: the person has no file, the machine none, and the
  // installed sample is missing (a damaged install).
  kNone,
};

struct FileChoice {
  FileSource source = FileSource::kNone;
  // The launcher copies the sample into the person's folder before the
  // start (a first start, or a file the person deleted).
  bool make_own_from_sample = false;

  // The launcher stops instead of starting Korvalin.
  bool Stops() const {
    return source == FileSource::kMachineUnreadable || source == FileSource::kNone;
  }
  bool operator==(const FileChoice& other) const {
    return source == other.source && make_own_from_sample == other.make_own_from_sample;
  }
};

FileChoice ChooseFile(const FileFacts& facts);
