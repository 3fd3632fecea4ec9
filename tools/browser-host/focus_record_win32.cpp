// The focus record on Windows: entries are files of `place`\focus (the
// host gives %LOCALAPPDATA%\Korvalin), each held by its host with an
// exclusive LockFileEx on the byte after its time, which the system lets go
// when the process ends however it ends. The time is the entry's first 8
// bytes (little-endian nanoseconds of the performance counter, which counts
// from boot and never goes back), so readers read it beside the lock.
//
// A host keeps its entry open without sharing its deletion, so no one can
// remove a living host's entry (nor so the folder); an entry made that way
// cannot be removed in the moment before it is locked either, so it is
// made under its own name, with no renaming.
//
// Only entries whose owner is this user (the token's user, or the owner it
// gives the files it makes) count; the folder must be a real folder of the
// user's, not a junction or other reparse point, and is held open while it
// is read without sharing its deletion, so it cannot be swapped meanwhile.
// A dead or stray entry is removed only when the file opened for its
// removal is the one read.
#include <windows.h>
// After <windows.h>:
#include <aclapi.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "focus_record_os.h"

namespace focus_os {

struct Entry {
  std::filesystem::path place;
  std::string name;
  HANDLE file = INVALID_HANDLE_VALUE;
  BY_HANDLE_FILE_INFORMATION id = {};  // which file it is
};

namespace {

constexpr const wchar_t* kFolder = L"focus";
// The locked byte: right after the time, so that reading the time never
// meets the lock (Windows' locks bar reads of what they cover).
constexpr DWORD kHoldOffset = 8;
constexpr DWORD kTimeBytes = 8;

// The owner of a handle the system gave; INVALID_HANDLE_VALUE, which file
// calls give for none, is not closed.
struct HandleCloser {
  void operator()(HANDLE handle) const {
    if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
  }
};
using Handle = std::unique_ptr<void, HandleCloser>;

bool Valid(const Handle& handle) { return handle && handle.get() != INVALID_HANDLE_VALUE; }

// The SIDs a file of this user has as its owner: the token's user, and the
// owner the token gives what it makes (for an administrator often the
// Administrators group).
const std::vector<std::vector<BYTE>>& OwnSids() {
  static const std::vector<std::vector<BYTE>> sids = [] {
    std::vector<std::vector<BYTE>> found;
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return found;
    for (TOKEN_INFORMATION_CLASS kind : {TokenUser, TokenOwner}) {
      DWORD size = 0;
      GetTokenInformation(token, kind, nullptr, 0, &size);
      std::vector<BYTE> buffer(size);
      if (size == 0 || !GetTokenInformation(token, kind, buffer.data(), size, &size)) continue;
      PSID sid = kind == TokenUser ? reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid
                                   : reinterpret_cast<TOKEN_OWNER*>(buffer.data())->Owner;
      const BYTE* bytes = static_cast<const BYTE*>(sid);
      found.emplace_back(bytes, bytes + GetLengthSid(sid));
    }
    CloseHandle(token);
    return found;
  }();
  return sids;
}

bool OwnedByUs(HANDLE file) {
  PSID owner = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (GetSecurityInfo(file, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr,
                      nullptr, &descriptor) != ERROR_SUCCESS)
    return false;
  bool ours = false;
  for (const std::vector<BYTE>& sid : OwnSids())
    if (owner != nullptr && EqualSid(owner, const_cast<BYTE*>(sid.data()))) ours = true;
  LocalFree(descriptor);
  return ours;
}

std::filesystem::path FolderOf(const std::filesystem::path& place) { return place / kFolder; }

// The hosts' folder, held without sharing its deletion, so that it stays
// the folder checked for as long as it is held; made first when `make`
// says so.
Handle OpenFolder(const std::filesystem::path& place, bool make) {
  if (make) {
    CreateDirectoryW(place.c_str(), nullptr);
    CreateDirectoryW(FolderOf(place).c_str(), nullptr);
  }
  Handle folder(CreateFileW(FolderOf(place).c_str(), FILE_LIST_DIRECTORY | READ_CONTROL,
                            FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                            FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  BY_HANDLE_FILE_INFORMATION info;
  if (!Valid(folder) || !GetFileInformationByHandle(folder.get(), &info) ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 || !OwnedByUs(folder.get()))
    return nullptr;
  return folder;
}

OVERLAPPED At(DWORD offset) {
  OVERLAPPED at = {};
  at.Offset = offset;
  return at;
}

bool WriteTime(HANDLE file, std::int64_t focused_at) {
  unsigned char bytes[kTimeBytes];
  for (DWORD i = 0; i < kTimeBytes; ++i)
    bytes[i] = static_cast<unsigned char>(static_cast<std::uint64_t>(focused_at) >> (8 * i));
  OVERLAPPED at = At(0);
  DWORD written = 0;
  return WriteFile(file, bytes, kTimeBytes, &written, &at) && written == kTimeBytes;
}

std::int64_t ReadTime(HANDLE file) {
  unsigned char bytes[kTimeBytes];
  OVERLAPPED at = At(0);
  DWORD got = 0;
  if (!ReadFile(file, bytes, kTimeBytes, &got, &at) || got != kTimeBytes) return 0;
  std::uint64_t time = 0;
  for (DWORD i = 0; i < kTimeBytes; ++i) time |= static_cast<std::uint64_t>(bytes[i]) << (8 * i);
  return static_cast<std::int64_t>(time);
}

// Marks the file open as `file` (with DELETE access) to go once its last
// handle closes.
void RemoveThrough(HANDLE file) {
  FILE_DISPOSITION_INFO remove = {TRUE};
  SetFileInformationByHandle(file, FileDispositionInfo, &remove, sizeof remove);
}

bool SameFile(const BY_HANDLE_FILE_INFORMATION& a, const BY_HANDLE_FILE_INFORMATION& b) {
  return a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
         a.nFileIndexLow == b.nFileIndexLow;
}

// Removes `path` when it is still the file `read`. A living host's entry
// refuses the open, as its host shares no deletion.
void RemoveIfStill(const std::filesystem::path& path, const BY_HANDLE_FILE_INFORMATION& read) {
  Handle file(CreateFileW(path.c_str(), DELETE | FILE_READ_ATTRIBUTES,
                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                          OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS,
                          nullptr));
  BY_HANDLE_FILE_INFORMATION info;
  if (Valid(file) && GetFileInformationByHandle(file.get(), &info) && SameFile(info, read))
    RemoveThrough(file.get());
}

std::string NewName() {
  static std::atomic<unsigned> counter{0};
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  return std::to_string(GetCurrentProcessId()) + "-" + std::to_string(counter++) + "-" +
         std::to_string(now.QuadPart);
}

// The entry `find` of the listing of `folder`, with its hold and time when
// it may be a living host's; `file` and `info` tell which file was read.
// False when it went meanwhile or cannot be opened.
bool ReadFacts(const std::filesystem::path& folder, const WIN32_FIND_DATAW& find,
               focus::EntryFacts& facts, Handle& file, BY_HANDLE_FILE_INFORMATION& info) {
  using Kind = focus::EntryFacts::Kind;
  // A folder costs no call at all: it is left as it is, whatever it holds.
  if ((find.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
      (find.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
    facts.kind = Kind::kFolder;
    return true;
  }
  file.reset(CreateFileW((folder / find.cFileName).c_str(), GENERIC_READ | READ_CONTROL,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS,
                         nullptr));
  if (!Valid(file) || !GetFileInformationByHandle(file.get(), &info)) return false;
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
    facts.kind = Kind::kOther;
  else if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
    facts.kind = Kind::kFolder;
  else
    facts.kind = Kind::kFile;
  facts.ours = OwnedByUs(file.get());
  // The folder's rights, which a user's profile gives, keep others out.
  facts.closed = true;
  if (!focus::MayBeLiving(facts)) return true;
  // A host holds its entry exclusively: a shared lock that is refused
  // means a living host, one that is granted a dead one.
  OVERLAPPED hold = At(kHoldOffset);
  if (LockFileEx(file.get(), LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &hold)) {
    facts.held = false;
    UnlockFileEx(file.get(), 0, 1, 0, &hold);
  } else if (GetLastError() == ERROR_LOCK_VIOLATION) {
    facts.held = true;
    facts.focused_at = ReadTime(file.get());
  } else {
    return false;
  }
  return true;
}

}  // namespace

OwnEntry MakeEntry(const std::filesystem::path& place, std::int64_t focused_at) {
  // The last host to end removes the folder: made again should that have
  // happened between making it and making the entry.
  for (int attempt = 0; attempt < 2; ++attempt) {
    Handle folder = OpenFolder(place, /*make=*/true);
    if (!Valid(folder)) break;
    const std::string name = NewName() + focus::kEntrySuffix;
    Handle file(CreateFileW(
        (FolderOf(place) / name).c_str(), GENERIC_READ | GENERIC_WRITE | DELETE | READ_CONTROL,
        FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!Valid(file)) continue;
    OVERLAPPED hold = At(kHoldOffset);
    auto entry = std::make_unique<Entry>();
    if (!LockFileEx(file.get(), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0,
                    &hold) ||
        !WriteTime(file.get(), focused_at) || !GetFileInformationByHandle(file.get(), &entry->id)) {
      RemoveThrough(file.get());
      break;
    }
    entry->place = place;
    entry->name = name;
    entry->file = file.release();
    return OwnEntry(entry.release(), CloseEntry);
  }
  return OwnEntry(nullptr, CloseEntry);
}

void CloseEntry(Entry* entry) {
  if (entry == nullptr) return;
  RemoveThrough(entry->file);
  CloseHandle(entry->file);
  const std::filesystem::path folder = FolderOf(entry->place);
  delete entry;
  // Fails while other hosts' entries are there, or a host reads the
  // folder, as it should.
  RemoveDirectoryW(folder.c_str());
}

const std::string& NameOf(const Entry& entry) { return entry.name; }

bool Listed(const Entry& entry) {
  Handle folder = OpenFolder(entry.place, /*make=*/false);
  if (!Valid(folder)) return false;
  Handle named(CreateFileW((FolderOf(entry.place) / entry.name).c_str(), FILE_READ_ATTRIBUTES,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  BY_HANDLE_FILE_INFORMATION info;
  return Valid(named) && GetFileInformationByHandle(named.get(), &info) && SameFile(info, entry.id);
}

void Touch(Entry& entry, std::int64_t focused_at) { WriteTime(entry.file, focused_at); }

std::vector<focus::EntryFacts> LivingOthers(Entry& own) {
  std::vector<focus::EntryFacts> living;
  Handle folder = OpenFolder(own.place, /*make=*/false);
  if (!Valid(folder)) return living;
  const std::filesystem::path path = FolderOf(own.place);
  // The system matches the names: others cost nothing here.
  const std::wstring pattern = (path / L"*.host").wstring();
  WIN32_FIND_DATAW find;
  HANDLE listing =
      FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &find, FindExSearchNameMatch, nullptr, 0);
  if (listing == INVALID_HANDLE_VALUE) return living;
  do {
    focus::EntryFacts facts;
    facts.name = std::filesystem::path(find.cFileName).u8string();
    if (!focus::IsEntryName(facts.name) || facts.name == own.name) continue;
    Handle file;
    BY_HANDLE_FILE_INFORMATION read;
    if (!ReadFacts(path, find, facts, file, read)) continue;
    const focus::Fate fate = focus::FateOf(facts);
    if (fate == focus::Fate::kCounts) living.push_back(std::move(facts));
    if (focus::Goes(fate)) RemoveIfStill(path / find.cFileName, read);
  } while (FindNextFileW(listing, &find));
  FindClose(listing);
  return living;
}

std::int64_t BootNanos() {
  LARGE_INTEGER count, frequency;
  QueryPerformanceCounter(&count);
  QueryPerformanceFrequency(&frequency);
  const std::int64_t seconds = count.QuadPart / frequency.QuadPart;
  const std::int64_t rest = count.QuadPart % frequency.QuadPart;
  return seconds * 1000000000 + rest * 1000000000 / frequency.QuadPart;
}

std::int64_t WallMillis() {
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  const std::int64_t since_1601 = static_cast<std::int64_t>(
      (static_cast<std::uint64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime);
  // 100 ns units from 1601 to 1970.
  return (since_1601 - 116444736000000000) / 10000;
}

}  // namespace focus_os
