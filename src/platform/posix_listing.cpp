/*
 * Reads a directory's entry names and keeps them, so that later questions about a name need no
 * system call. Entries makes the listing on first use, Missing answers from it and Note keeps it
 * in step with changes; a version number shows when a caller's Answer is stale.
 */
#include "platform/posix_listing.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/posix_names.h"

namespace tamor::posix {

namespace {

// The entries of the directory `name` relative to `at`.
DirectoryNames ListAt(int at, const char* name) {
  DirectoryNames listed;
  int fd;
  do {
    fd = ::openat(at, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    listed.open_error = errno;
    return listed;
  }
  // The stream takes over the descriptor, so closedir closes it; a failed fdopendir leaves it to
  // be closed here.
  DIR* d = ::fdopendir(fd);
  if (d == nullptr) {
    listed.open_error = errno;
    ::close(fd);
    return listed;
  }
  for (;;) {
    // readdir returns null both at the end and on an error; only errno, cleared beforehand, tells
    // them apart.
    errno = 0;
    const dirent* e = ::readdir(d);
    if (e == nullptr) break;
    listed.names.emplace_back(e->d_name);
  }
  listed.read_error = errno;
  ::closedir(d);
  return listed;
}

}  // namespace

DirectoryNames ListDirectory(const std::string& dir) {
  return ListAt(AT_FDCWD, dir.empty() ? "." : dir.c_str());
}

DirectoryNames ListDirectory(int dir_fd) { return ListAt(dir_fd, "."); }

void DirectoryListing::Reset(int dir_fd) {
  dir_fd_ = dir_fd;
  state_ = State::kNone;
  entries_.clear();
  // Raised, not restarted, so an Answer taken from the former directory's listing no longer
  // matches.
  ++version_;
}

const std::vector<std::string>* DirectoryListing::Entries() {
  if (state_ == State::kNone && enabled_) {
    // Set first, so a listing that fails is not tried again until Reset.
    state_ = State::kFailed;
    DirectoryNames listed = ListDirectory(dir_fd_);
    if (listed.open_error == 0 && listed.read_error == 0) {
      entries_ = std::move(listed.names);
      state_ = State::kMade;
      ++version_;
    }
  }
  return state_ == State::kMade ? &entries_ : nullptr;
}

bool DirectoryListing::Missing(const std::string& entry, Answer& answer) const {
  // Without a listing, false means only that the entry is not known to be missing.
  if (state_ != State::kMade) return false;
  // Looked up again only when the listing has changed since.
  if (answer.version != version_) {
    answer.listed = HasName(entries_, entry);
    answer.version = version_;
  }
  return !answer.listed;
}

void DirectoryListing::Note(const std::string& entry, bool exists) {
  if (state_ != State::kMade) return;
  for (auto it = entries_.begin(); it != entries_.end(); ++it) {
    if (*it != entry) continue;
    if (!exists) {
      entries_.erase(it);
      ++version_;
    }
    return;
  }
  if (exists) {
    entries_.push_back(entry);
    ++version_;
  }
}

}  // namespace tamor::posix
