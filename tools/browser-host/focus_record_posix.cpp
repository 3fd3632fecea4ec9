// The focus record on Linux: entries are files of `place`/focus held with
// flock, their time is the modification time on CLOCK_BOOTTIME. Every step
// goes through a descriptor of a folder checked to be the user's own and
// closed to others (openat, fstatat, renameat, unlinkat with O_NOFOLLOW),
// so nothing follows a symlink put in place of the folder or of an entry.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <utility>
#include <vector>

#include "focus_record_os.h"
#include "platform/dde/dde_rendezvous.h"
#include "platform/unique_fd.h"

namespace focus_os {

// What the folder held when it was last listed. The folder's status
// changes with every entry made, renamed or removed, and an entry's time
// does not touch it: while the status is the same, the living entries
// listed are all there is, and only they are read again. So whatever else
// lies there (names that are no entry's, folders) costs a listing once
// after each change, not on every request.
struct Listing {
  bool settled = false;  // the status can be trusted to change (Settled)
  struct stat folder = {};
  std::vector<std::string> living;
};

struct Entry {
  std::filesystem::path place;
  std::string name;
  posix::UniqueFd fd;
  dev_t device = 0;
  ino_t inode = 0;
  Listing listing;
};

namespace {

constexpr const char* kFolder = "focus";

bool OursAndClosed(const struct stat& info) {
  return info.st_uid == geteuid() && (info.st_mode & 077) == 0;
}

// The folder `name` in `at`, opened only when it is a real folder of ours
// closed to others.
posix::UniqueFd OpenCheckedFolder(int at, const char* name) {
  posix::UniqueFd folder(openat(at, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  struct stat info;
  if (!folder.Valid() || fstat(folder.Get(), &info) != 0 || !S_ISDIR(info.st_mode) ||
      !OursAndClosed(info))
    return {};
  return folder;
}

// The hosts' folder in `place`, made first when `make` says so.
posix::UniqueFd OpenFolder(const std::filesystem::path& place, bool make) {
  posix::UniqueFd parent = OpenCheckedFolder(AT_FDCWD, place.c_str());
  if (!parent.Valid()) return {};
  if (make && mkdirat(parent.Get(), kFolder, 0700) != 0 && errno != EEXIST) return {};
  return OpenCheckedFolder(parent.Get(), kFolder);
}

struct timespec AsTimespec(std::int64_t nanos) {
  return {static_cast<time_t>(nanos / 1000000000), static_cast<long>(nanos % 1000000000)};
}

std::int64_t AsNanos(const struct timespec& time) {
  return static_cast<std::int64_t>(time.tv_sec) * 1000000000 + time.tv_nsec;
}

bool SetTime(int fd, std::int64_t focused_at) {
  const struct timespec times[2] = {AsTimespec(focused_at), AsTimespec(focused_at)};
  return futimens(fd, times) == 0;
}

// The entry `name` of `folder` as far as `d_type` and its status tell,
// with its hold and time when it may be a living host's. False when it
// went meanwhile or cannot be read.
bool ReadFacts(int folder, const char* name, unsigned char d_type, focus::EntryFacts& facts) {
  using Kind = focus::EntryFacts::Kind;
  // A folder costs no call at all: it is left as it is, whatever it holds.
  if (d_type == DT_DIR) {
    facts.kind = Kind::kFolder;
    return true;
  }
  struct stat info;
  if (fstatat(folder, name, &info, AT_SYMLINK_NOFOLLOW) != 0) return false;
  facts.kind = S_ISREG(info.st_mode)   ? Kind::kFile
               : S_ISDIR(info.st_mode) ? Kind::kFolder
                                       : Kind::kOther;
  facts.ours = info.st_uid == geteuid();
  facts.closed = (info.st_mode & 077) == 0;
  if (!focus::MayBeLiving(facts)) return true;
  posix::UniqueFd fd(openat(folder, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  // Checked again on what was opened: the name may have changed hands.
  if (!fd.Valid() || fstat(fd.Get(), &info) != 0) return false;
  facts.ours = info.st_uid == geteuid();
  facts.closed = (info.st_mode & 077) == 0;
  if (!S_ISREG(info.st_mode) || !focus::MayBeLiving(facts)) return false;
  // A host holds its entry exclusively: a shared lock that is refused
  // means a living host, one that is granted a dead one. No host reuses a
  // name, so the name then stays the dead host's until it is removed.
  if (flock(fd.Get(), LOCK_SH | LOCK_NB) == 0) {
    facts.held = false;
  } else if (errno == EWOULDBLOCK) {
    facts.held = true;
    facts.focused_at = AsNanos(info.st_mtim);
  } else {
    return false;
  }
  return true;
}

bool SameFolderState(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_mtim.tv_sec == b.st_mtim.tv_sec &&
         a.st_mtim.tv_nsec == b.st_mtim.tv_nsec && a.st_ctim.tv_sec == b.st_ctim.tv_sec &&
         a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

// Whether the folder's last change is long enough ago that the next one
// gives it another change time: the kernel takes those times from a clock
// that moves in ticks of some ms, so two changes within one tick share a
// time, and a listing made in between would never be seen to be out of
// date.
bool Settled(const struct stat& folder) {
  struct timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  return AsNanos(now) - AsNanos(folder.st_ctim) >= 1000000000;
}

// Whether `folder` holds this very entry under its name.
bool ListedIn(int folder, const Entry& entry) {
  struct stat info;
  return fstatat(folder, entry.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
         info.st_dev == entry.device && info.st_ino == entry.inode;
}

}  // namespace

OwnEntry MakeEntry(const std::filesystem::path& place, std::int64_t focused_at) {
  // The last host to end removes the folder: made again should that have
  // happened between making it and making the entry.
  for (int attempt = 0; attempt < 2; ++attempt) {
    posix::UniqueFd folder = OpenFolder(place, /*make=*/true);
    if (!folder.Valid()) break;
    // Made under another name and locked before it is renamed into place,
    // so that no reader ever sees it unlocked and takes it for a dead
    // host's.
    const std::string name = dde::NewInstanceBaseName();
    const std::string making = name + dde::kSettingUpSuffix;
    posix::UniqueFd fd(openat(folder.Get(), making.c_str(),
                              O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!fd.Valid()) continue;
    auto entry = std::make_unique<Entry>();
    entry->place = place;
    entry->name = name + focus::kEntrySuffix;
    struct stat info;
    if (flock(fd.Get(), LOCK_EX | LOCK_NB) != 0 || !SetTime(fd.Get(), focused_at) ||
        fstat(fd.Get(), &info) != 0 ||
        renameat(folder.Get(), making.c_str(), folder.Get(), entry->name.c_str()) != 0) {
      unlinkat(folder.Get(), making.c_str(), 0);
      break;
    }
    entry->fd = std::move(fd);
    entry->device = info.st_dev;
    entry->inode = info.st_ino;
    return OwnEntry(entry.release(), CloseEntry);
  }
  return OwnEntry(nullptr, CloseEntry);
}

void CloseEntry(Entry* entry) {
  if (entry == nullptr) return;
  posix::UniqueFd parent = OpenCheckedFolder(AT_FDCWD, entry->place.c_str());
  posix::UniqueFd folder =
      parent.Valid() ? OpenCheckedFolder(parent.Get(), kFolder) : posix::UniqueFd();
  if (folder.Valid() && ListedIn(folder.Get(), *entry))
    unlinkat(folder.Get(), entry->name.c_str(), 0);
  delete entry;
  // Fails while other hosts' entries are there, as it should.
  if (folder.Valid()) unlinkat(parent.Get(), kFolder, AT_REMOVEDIR);
}

const std::string& NameOf(const Entry& entry) { return entry.name; }

bool Listed(const Entry& entry) {
  posix::UniqueFd folder = OpenFolder(entry.place, /*make=*/false);
  return folder.Valid() && ListedIn(folder.Get(), entry);
}

void Touch(Entry& entry, std::int64_t focused_at) { SetTime(entry.fd.Get(), focused_at); }

std::vector<focus::EntryFacts> LivingOthers(Entry& own) {
  std::vector<focus::EntryFacts> living;
  posix::UniqueFd folder = OpenFolder(own.place, /*make=*/false);
  struct stat now;
  if (!folder.Valid() || fstat(folder.Get(), &now) != 0) return living;
  // Reads the entry `name`, removes it when it is to go, keeps it when it
  // counts.
  auto judge = [&](const char* name, unsigned char d_type) {
    focus::EntryFacts facts;
    facts.name = name;
    if (!ReadFacts(folder.Get(), name, d_type, facts)) return;
    const focus::Fate fate = focus::FateOf(facts);
    if (fate == focus::Fate::kCounts) living.push_back(std::move(facts));
    if (focus::Goes(fate)) unlinkat(folder.Get(), name, 0);
  };
  Listing& last = own.listing;
  if (last.settled && SameFolderState(last.folder, now)) {
    for (const std::string& name : last.living) judge(name.c_str(), DT_UNKNOWN);
    return living;
  }
  // The listing reads through a descriptor of its own, which it closes.
  DIR* listing = fdopendir(dup(folder.Get()));
  if (listing == nullptr) return living;
  while (struct dirent* found = readdir(listing)) {
    if (!focus::IsEntryName(found->d_name) || own.name == found->d_name) continue;
    judge(found->d_name, found->d_type);
  }
  closedir(listing);
  last.folder = now;
  last.settled = Settled(now);
  last.living.clear();
  for (const focus::EntryFacts& facts : living) last.living.push_back(facts.name);
  return living;
}

std::int64_t BootNanos() {
  // The time since boot, not the wall clock: a clock set back must not
  // make a later focus look older.
  struct timespec now;
  clock_gettime(CLOCK_BOOTTIME, &now);
  return AsNanos(now);
}

std::int64_t WallMillis() {
  struct timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  return AsNanos(now) / 1000000;
}

}  // namespace focus_os
