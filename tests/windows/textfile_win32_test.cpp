// The text-file reader on Windows: the codes and the sharing rule come from
// the system itself.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "platform/textfile.h"
#include "temp_dir.h"
#include "textfile_checks.h"

namespace {

// Asks for write access while letting others read and write, so it fails with a sharing violation
// while any open handle refuses to share writing.
HANDLE OpenForWriting(const std::string& path) {
  return CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                     OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

TEST(TextFileOnWindows, OpenFailuresCarryTheSystemsCode) {
  TempDir dir;
  CreateDirectoryA(dir.Path("folder").c_str(), nullptr);
  ExpectOpenFails(dir.Path("missing.txt"), ERROR_FILE_NOT_FOUND, "File not found");
  ExpectOpenFails(dir.Path("no-such-folder/f.txt"), ERROR_PATH_NOT_FOUND, "Invalid filename");
  ExpectOpenFails(dir.Path("folder"), ERROR_ACCESS_DENIED, "File access denied");
  // The explicit length 3 keeps the NUL byte, so the open sees a name with a NUL inside it.
  ExpectOpenFails(std::string("a\0b", 3), 3, "Invalid filename");
}

TEST(TextFileOnWindows, AFileHeldOpenForWritingGivesCode32UntilTheWriterCloses) {
  TempDir dir;
  std::string path = dir.Write("held.txt", "10.0.0.0/8\n");
  HANDLE writer = OpenForWriting(path);
  ASSERT_NE(writer, INVALID_HANDLE_VALUE);
  // While the writer holds the file the open fails, and its error carries the system's code 32 in
  // its text.
  ExpectOpenFails(path, ERROR_SHARING_VIOLATION, "I/O error 32");
  CloseHandle(writer);
  EXPECT_EQ(ReadAll(path), (std::vector<std::string>{"10.0.0.0/8"}));
}

TEST(TextFileOnWindows, WhileOpenOthersMayReadButNotWrite) {
  TempDir dir;
  std::string path = dir.Write("open.txt", "a\n");
  TextFile file(path);
  // Reset opens the file; from then on writers are refused while readers are let in, as the two
  // opens below check.
  file.Reset();
  HANDLE writer = OpenForWriting(path);
  EXPECT_EQ(writer, INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  // Shares reading alone, so it succeeds only while the TextFile's handle has no write access.
  HANDLE reader = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  EXPECT_NE(reader, INVALID_HANDLE_VALUE);
  if (reader != INVALID_HANDLE_VALUE) CloseHandle(reader);
  file.Close();
  // Once Close has run, the same open that failed before must succeed.
  writer = OpenForWriting(path);
  EXPECT_NE(writer, INVALID_HANDLE_VALUE) << "closed, the file takes writers again";
  if (writer != INVALID_HANDLE_VALUE) CloseHandle(writer);
}

}  // namespace
