// Which two files korvalin-check reads, and why those: in a folder that
// holds either of Korvalin's files (other than the person's own), the
// files there, as korvalin started in that folder reads them; everywhere
// else the files Korvalin started from the menu reads (file_choice.h).
#pragma once

#include <filesystem>
#include <functional>
#include <string>

struct CheckedFile {
  // The folder to read the file in, by its bare name as the window does.
  std::filesystem::path folder;
  // Which file it is and why, as korvalin-launch --where says it.
  std::string text;
  // Why a start stops before the window reads it; empty when it does not.
  std::string stop;
};

struct CheckedFiles {
  CheckedFile range;  // Korvalin.txt
  CheckedFile list;   // browsers.txt
};

CheckedFiles FilesToCheck();

// Runs `read` with `folder` as the current folder, then goes back; false
// (and `read` not run) when the folder cannot be entered.
bool InFolder(const std::filesystem::path& folder, const std::function<void()>& read);
