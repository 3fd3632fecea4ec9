// Where Korvalin's two files lie on this system, what each place holds, and
// which file the rule of file_choice.h takes, for korvalin-check and the
// launchers.
//
//   the person's   Linux: $XDG_CONFIG_HOME/korvalin (~/.config/korvalin)
//                  Windows: %APPDATA%\Korvalin
//   the machine's  Linux: /etc/korvalin; Windows: %ProgramData%\Korvalin
//   the sample     Linux: ../share/korvalin from the program's folder
//                  Windows: samples\ beside the program
//
// Every file has the name Korvalin reads, so each place is a folder that
// Korvalin could be started in. The places are read anew on every call,
// and the files where they lie: nothing is kept between starts.
#pragma once

#include <filesystem>
#include <string>

#include "file_choice.h"

struct FilePlaces {
  // Empty when the system names no folder for the person (no HOME).
  std::filesystem::path own;
  std::filesystem::path machine;
  // Empty when the program cannot find its own folder.
  std::filesystem::path sample;
  // What starts Korvalin from the menu, as a person calls it.
  std::string launcher;
};

// This system's places, from the environment and the program's own place.
FilePlaces ThisSystemsPlaces();

// The running program's own file, through any links to it; empty when the
// system cannot tell. The launchers find Korvalin beside it.
std::filesystem::path ThisProgram();

struct ChosenFile {
  std::string name;  // "Korvalin.txt" or "browsers.txt"
  FileFacts facts;
  FileChoice choice;
  // The file the window reads once the launcher has done its part (for the
  // sample, the person's copy); empty when the start stops.
  std::filesystem::path path;
  // The file to read now to see what the window will read: `path`, or the
  // installed sample while the person's copy is still to be made.
  std::filesystem::path read_now;
};

// What the places hold for `name`, and the rule's choice.
ChosenFile ChooseFileIn(const FilePlaces& places, const std::string& name);

// What `file` is: missing, a file that can be read, or something else;
// `problem` gets why it cannot be read. The own place's "absent" is only
// for a name that nothing has, not even a link to nowhere.
PlaceState StateOfPlace(const std::filesystem::path& file, std::string* problem);

// Whether two files hold the same bytes; false when either cannot be read.
bool SameBytes(const std::filesystem::path& one, const std::filesystem::path& other);

// A path as the person reads it, in UTF-8.
std::string PathText(const std::filesystem::path& path);
