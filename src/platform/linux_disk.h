// The Disk of a Linux system. It needs what Linux alone of the POSIX
// systems gives: O_PATH descriptors, /proc/self/fd to open the file a
// descriptor found (without /proc it opens the name again and compares the
// file's identity), and getdents64 for the one listing (linux_listing.h).
// The rest (the names, the errors, the lock) is POSIX's, in the posix_
// files.
//
// Names. A GameDir name such as "GAME7\UFO.HST" reaches the disk with "/"
// for "\", and each component is matched to an existing directory entry:
// - a component of the game directory first as the operator typed it (given
//   to the constructor), then in capitals as the run names it, then the
//   first case-insensitive match in byte order;
// - a file name in capitals, then the first case-insensitive match.
// A file that exists in no case is created in lower case, except a message
// file whose partner exists (MESS.EXT and MESSPNT.EXT are read by the host
// under one spelling): it is spelled as the partner is. A name keeps the
// spelling it was first resolved to for the whole run, so a file deleted
// and made anew keeps its spelling.
//
// The game directory. UseDirectory and LockDirectory open the game
// directory once, by its path, and every file of it is reached from that
// descriptor for the rest of the run (openat, fstatat, unlinkat), so the
// directory cannot be swapped for another under the run, whatever happens
// to its path. Once locked, its entries are listed once, at the first name
// that needs them; the list follows the run's own creates and deletes (and any file an
// open or delete finds gone), and tells a missing file without a call. A
// file that another process makes in the game directory during the run is
// not in it. The listing is a fast path of its own (linux_listing.h), which
// FastPaths can switch off: the rules below are the same without it. Any
// other directory a name lies in is opened once too, at its first use.
//
// Safety. No open or read waits: files open with O_NONBLOCK. The first open
// of a name in the run resolves it once, to a descriptor that opens nothing
// (O_PATH), looks at that file and only then opens that same file: a name
// whose file is no regular file nor directory is refused (75) unopened,
// since opening a device can act on it; and every open's descriptor is
// checked: anything that is not a regular file is refused (75). A read
// follows a symbolic link; but where the run's user is not the game
// directory's owner (root over a player's directory), a file reached through
// a link, symbolic or hard, must be one that the owner could read himself
// (his own, or one that everyone may read), else it is refused (75), so that
// no file of the run's user is shown through the run's log. Nothing is
// written, emptied or deleted through a link: opens for writing do not
// follow a symbolic link (75), a delete refuses one (75), a file to be
// written with more than one link (another name of it may lie outside the
// game) is refused (75), and only the creation of a text file made anew
// (the run log) replaces a link, symbolic or hard, in its place with a new
// file. A file with no write permission bit (mode & 0222 == 0) is
// read-only as on DOS: writing, emptying or deleting it is refused (75),
// whoever runs. A run's message files are looked up among all spellings
// (Spellings), so that a second one can be refused before a post.
//
// CheckOpen and CheckRemove apply these rules, and what the system would
// refuse (access for the effective user: permissions, a read-only mount),
// to a file without writing anything. LookAheadOfWriting takes the look of a
// file's first open for writing (or of the delete before it is made anew)
// early, and that open (or delete) then makes no look of its own: the rules
// cost no call more.
//
// The lock. LockDirectory takes the lock of posix_lock.h for the directory
// it opened, held until the disk goes; a second disk waits for it, up to
// the given time, and then raises 70. Only programs that ask for the lock
// are kept out.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/disk.h"
#include "platform/linux_listing.h"
#include "platform/posix_errors.h"
#include "platform/posix_lock.h"

namespace tamor {

// The fast paths of a LinuxDisk, each on unless switched off (to compare).
struct LinuxDiskFastPaths {
  bool listing = true;  // the game directory listed once
};

class LinuxDisk : public Disk {
 public:
  using FastPaths = LinuxDiskFastPaths;

  // `typed_game_dir`: the game directory as the operator typed it, in the
  // run's notation but not in capitals ("" when there is none to prefer).
  // `lock_place`: where its lock file goes (none: there is no place).
  explicit LinuxDisk(std::string typed_game_dir = "",
                     std::chrono::milliseconds lock_wait = kLockWait,
                     FastPaths fast_paths = FastPaths(),
                     std::optional<std::string> lock_place = posix::SystemLockPlace());
  ~LinuxDisk() override;
  LinuxDisk(const LinuxDisk&) = delete;
  LinuxDisk& operator=(const LinuxDisk&) = delete;

  void UseDirectory(const std::string& name) override;
  void SpellAlike(const std::string& a, const std::string& b) override;
  void LockDirectory(const std::string& name) override;
  Handle Open(const std::string& name, OpenMode mode) override;
  std::size_t ReadAt(Handle h, std::uint64_t offset, unsigned char* buf, std::size_t n) override;
  void WriteAt(Handle h, std::uint64_t offset, const unsigned char* data, std::size_t n) override;
  std::uint64_t Length(Handle h) override;
  std::string PathShown(Handle h) override;
  std::optional<FileId> IdentityOf(Handle h) override;
  void Remove(const std::string& name) override;
  void Close(Handle h) override;
  std::optional<Handle> OpenIfExists(const std::string& name, OpenMode mode) override;
  bool RemoveIfExists(const std::string& name) override;
  void Truncate(Handle h, std::uint64_t length) override;
  std::vector<std::string> Spellings(const std::string& name) override;
  void CheckOpen(const std::string& name, OpenMode mode, bool missing) override;
  void CheckRemove(const std::string& name) override;
  void LookAheadOfWriting(const std::string& name, bool made_anew) override;

  // The path on this system for a run's file name.
  const std::string& Resolve(const std::string& name);

 private:
  // A directory the run's files lie in, open for the run.
  struct Directory {
    int fd = -1;     // O_PATH: a place to look names up from, nothing read through it
    struct stat st;  // as it was opened
  };
  struct Resolved {
    std::string path;          // as shown: its directory's path and its entry
    std::string dir;           // its directory's path, with a closing "/" ("": current)
    std::string entry;         // its own name in that directory
    bool in_game_dir = false;  // an entry of the game directory, as listed
    bool checked = false;      // opened in this run, and found a regular file then
    // Looked at ahead of its first open for writing (LookAheadOfWriting): the
    // open does not look again, nor does the delete that `removal_look` is for.
    bool looked = false;
    std::optional<struct stat> removal_look;
    posix::DirectoryListing::Answer listed;  // whether `entry` is in the listing
  };
  struct OpenFile {
    const std::string* path = nullptr;  // a Resolved's path; none: not open
    bool length_known = false;          // the length below is the file's
    std::uint64_t length = 0;
    std::optional<FileId> id;  // as the open found it, where it looked
  };

  Resolved& ResolveName(const std::string& name);
  // Opens the game directory `name` once (UseDirectory), raising as
  // `operation` where it cannot be opened.
  void OpenGameDirectory(const std::string& name, const char* operation);
  // The directory of `dir` (a path with its closing "/"), opened at its
  // first use; none where it cannot be opened, errno telling why.
  const Directory* FindDirectory(const std::string& dir);
  // The same, raising as an operation on `path` in it would.
  const Directory& DirectoryFor(const Resolved& resolved, DiskOp op, const char* operation);
  std::optional<std::string> Match(const std::string& dir,
                                   const std::vector<std::string>& preferred,
                                   const std::string& component);
  // The entry of `dir` for one component of a name (`typed`: the spelling
  // the operator typed for it, if any); `last`: the file's own, and
  // `partner` the own name of the file it is spelled alike with, if any.
  std::string SpellingOf(const std::string& dir, const std::string& component,
                         const std::string* typed, bool last, const std::string* partner);
  std::optional<Handle> OpenResolved(Resolved& resolved, OpenMode mode, bool missing_is_result);
  // A failed open: returns where the missing file is the caller's expected
  // result, and raises the run error otherwise.
  void RaiseUnlessMissingExpected(Resolved& resolved, int dir_fd, int system_error, OpenMode mode,
                                  bool missing_is_result, const char* operation);
  // The descriptor of an open that succeeded, checked and kept as the file's.
  Handle Opened(Resolved& resolved, int dir_fd, int fd, const struct stat* looked, bool created,
                OpenMode mode, const char* operation);
  // The delete's rules: false where the file is missing and the caller
  // expects that; raises where the delete is refused.
  bool MayRemove(Resolved& resolved, int dir_fd, bool missing_is_result);
  bool RemoveResolved(Resolved& resolved, bool missing_is_result);
  // The run's record of an open descriptor; none for one it does not know.
  OpenFile* Tracked(Handle h) {
    const auto index = static_cast<std::size_t>(h);
    return h >= 0 && index < open_.size() ? &open_[index] : nullptr;
  }
  const std::string& PathOf(Handle h);
  // The game directory's entries, where the listing has them.
  const std::vector<std::string>* GameDirEntries(const std::string& dir);
  bool KnownMissing(Resolved& resolved) const;
  // The run made or deleted the file, or found it there or gone.
  void NoteEntry(Resolved& resolved, bool exists);

  std::string typed_game_dir_;
  std::chrono::milliseconds lock_wait_;
  std::optional<std::string> lock_place_;
  posix::DirectoryLock lock_;
  std::map<std::string, Resolved> resolved_;  // run name -> path, for the run
  std::map<std::string, std::string> alike_;  // run name -> the own name of its partner
  std::map<std::string, Directory> dirs_;     // path -> the directory, open
  std::vector<OpenFile> open_;                // by descriptor
  // The game directory, once opened: its name as the run gives it, the
  // number of its components, its path here with a closing "/" (empty: the
  // current directory), and its entries, listed once.
  bool game_dir_known_ = false;
  bool game_dir_locked_ = false;  // and locked: listed once, the listing answers for it
  std::string game_dir_name_;
  std::size_t game_dir_components_ = 0;
  std::string game_dir_prefix_;
  posix::DirectoryListing listing_;
};

}  // namespace tamor
