// Checks shared by the text-file reader's tests on every system.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/textfile.h"

// Every line of a text file, read as the program reads its files.
inline std::vector<std::string> ReadAll(const std::string& path) {
  TextFile file(path);
  file.Reset();
  std::vector<std::string> lines;
  while (!file.Eof()) lines.push_back(file.ReadLn());
  file.Close();
  return lines;
}

// Opening `path` fails with this code and message.
inline void ExpectOpenFails(const std::string& path, int code, const std::string& message) {
  TextFile file(path);
  try {
    file.Reset();
    FAIL() << "opened " << path;
  } catch (const EInOutError& e) {
    EXPECT_EQ(e.ErrorCode, code) << path;
    EXPECT_EQ(e.Message(), message) << path;
  }
}
