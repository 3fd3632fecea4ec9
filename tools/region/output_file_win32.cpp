#include <windows.h>

#include <algorithm>

#include "output_file.h"

namespace {

// The system's text for `error`, without its line end.
std::string Reason(DWORD error) {
  char text[512];
  DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                error, 0, text, sizeof text, nullptr);
  while (length > 0 && (text[length - 1] == '\r' || text[length - 1] == '\n' ||
                        text[length - 1] == ' ' || text[length - 1] == '.'))
    --length;
  if (length == 0) return "error " + std::to_string(error);
  return std::string(text, length);
}

std::optional<FileIdentity> IdentityOfHandle(HANDLE handle) {
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE || GetFileType(handle) != FILE_TYPE_DISK)
    return std::nullopt;
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(handle, &info)) return std::nullopt;
  return FileIdentity{info.dwVolumeSerialNumber,
                      static_cast<std::uint64_t>(info.nFileIndexHigh) << 32 | info.nFileIndexLow};
}

// An open handle on the file `path` names, through links, for asking only.
HANDLE OpenToAsk(const std::string& path) {
  return CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                     nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

// `path` made whole (a drive, backslashes), as ReplaceFile needs it.
std::string FullPath(const std::string& path) {
  char full[MAX_PATH * 4];
  const DWORD length = GetFullPathNameA(path.c_str(), sizeof full, full, nullptr);
  if (length == 0 || length >= sizeof full) return path;
  return std::string(full, length);
}

// The file that `path` finally names: itself, or a symbolic link's target,
// so that the link stays a link and the file it names is replaced.
std::string FinalPath(const std::string& given) {
  const std::string path = FullPath(given);
  const DWORD attributes = GetFileAttributesA(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_REPARSE_POINT))
    return path;
  HANDLE handle = OpenToAsk(path);
  if (handle == INVALID_HANDLE_VALUE) return path;
  char final_path[MAX_PATH * 4];
  const DWORD length = GetFinalPathNameByHandleA(handle, final_path, sizeof final_path,
                                                 FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
  CloseHandle(handle);
  if (length == 0 || length >= sizeof final_path) return path;
  return std::string(final_path, length);
}

}  // namespace

std::optional<FileIdentity> IdentityOfPath(const std::string& path) {
  HANDLE handle = OpenToAsk(path);
  if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
  std::optional<FileIdentity> identity = IdentityOfHandle(handle);
  CloseHandle(handle);
  return identity;
}

std::optional<FileIdentity> IdentityOfStandardInput() {
  return IdentityOfHandle(GetStdHandle(STD_INPUT_HANDLE));
}
std::optional<FileIdentity> IdentityOfStandardOutput() {
  return IdentityOfHandle(GetStdHandle(STD_OUTPUT_HANDLE));
}

struct ReplacingFile::System {
  std::string target;
  std::string temporary;
  HANDLE file = INVALID_HANDLE_VALUE;
  bool committed = false;

  ~System() {
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    if (!committed) DeleteFileA(temporary.c_str());
  }
};

ReplacingFile::ReplacingFile(std::unique_ptr<System> system) : system_(std::move(system)) {}
ReplacingFile::ReplacingFile(ReplacingFile&&) noexcept = default;
ReplacingFile& ReplacingFile::operator=(ReplacingFile&&) noexcept = default;
ReplacingFile::~ReplacingFile() = default;

std::variant<ReplacingFile, std::string> ReplacingFile::Open(const std::string& path) {
  auto system = std::make_unique<System>();
  system->target = FinalPath(path);
  // Beside it, so that the replacement stays on one volume; named for its
  // maker, should a crash leave it behind.
  const std::size_t slash = system->target.find_last_of("\\/");
  const std::string folder = slash == std::string::npos ? "" : system->target.substr(0, slash + 1);
  const std::string name = system->target.substr(slash == std::string::npos ? 0 : slash + 1);
  DWORD error = ERROR_FILE_EXISTS;
  for (int attempt = 0; attempt < 100 && error == ERROR_FILE_EXISTS; ++attempt) {
    system->temporary = folder + "." + name + ".korvalin-region-" +
                        std::to_string(GetCurrentProcessId()) + "-" + std::to_string(attempt);
    system->file = CreateFileA(system->temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
    error = system->file == INVALID_HANDLE_VALUE ? GetLastError() : ERROR_SUCCESS;
  }
  if (system->file == INVALID_HANDLE_VALUE) {
    system->committed = true;  // nothing of ours to remove
    return "cannot be written beside it: " + Reason(error);
  }
  return ReplacingFile(std::move(system));
}

std::optional<std::string> ReplacingFile::Write(std::string_view bytes) {
  while (!bytes.empty()) {
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1 << 20));
    DWORD wrote = 0;
    if (!WriteFile(system_->file, bytes.data(), chunk, &wrote, nullptr) || wrote == 0)
      return "cannot be written: " + Reason(GetLastError());
    bytes.remove_prefix(wrote);
  }
  return std::nullopt;
}

std::optional<std::string> ReplacingFile::Commit() {
  if (!FlushFileBuffers(system_->file))
    return "cannot be written to the disk: " + Reason(GetLastError());
  CloseHandle(system_->file);
  system_->file = INVALID_HANDLE_VALUE;
  // ReplaceFile gives the new file the old one's attributes and access
  // list; a first file has the folder's, as any new file.
  const DWORD attributes = GetFileAttributesA(system_->target.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES) {
    // It refuses a read-only file, which a rename on POSIX replaces: the
    // mark comes off for the replacement and back on the new file, so
    // that both systems keep it alike.
    const bool read_only = attributes & FILE_ATTRIBUTE_READONLY;
    if (read_only)
      SetFileAttributesA(system_->target.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
    const bool replaced = ReplaceFileA(system_->target.c_str(), system_->temporary.c_str(), nullptr,
                                       REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr);
    const DWORD error = GetLastError();
    if (read_only) SetFileAttributesA(system_->target.c_str(), attributes);
    if (!replaced) return "cannot be replaced: " + Reason(error);
  } else {
    if (!MoveFileExA(system_->temporary.c_str(), system_->target.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
      return "cannot be written: " + Reason(GetLastError());
  }
  system_->committed = true;
  return std::nullopt;
}
