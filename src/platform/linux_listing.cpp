/*
 * Reads a directory's entries with getdents64 and keeps one such list in memory as the run changes
 * it. Entries makes the list on demand, Missing answers from it only once it is made, and Note
 * applies the run's own changes. A version number, raised whenever the list changes, tells callers
 * when an answer they hold must be looked up again.
 */
#include "platform/linux_listing.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>

#include "platform/posix_names.h"
#include "platform/posix_open.h"

namespace tamor::posix {

namespace {

// The entries of the directory `name` relative to `at`, read straight from
// the system (getdents64) into a buffer of its records.
DirectoryNames ListAt(int at, const char* name) {
  DirectoryNames listed;
  const int fd = OpenAt(at, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    listed.open_error = errno;
    return listed;
  }
  // A record: inode (8 bytes), offset (8), its length (2), type (1), then
  // the name and its closing NUL.
  constexpr std::size_t kNameOffset = 19;
  alignas(8) char buffer[32 * 1024];
  for (;;) {
    const ssize_t got = ::getdents64(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      listed.read_error = errno;
      break;
    }
    if (got == 0) break;
    for (std::size_t at_record = 0; at_record + kNameOffset <= static_cast<std::size_t>(got);) {
      unsigned short length;
      std::memcpy(&length, buffer + at_record + 16, sizeof length);
      // A length of 0 would keep the loop on the same record for ever, and one past `got` would
      // read bytes the call did not fill.
      if (length <= kNameOffset || at_record + length > static_cast<std::size_t>(got)) break;
      const char* entry = buffer + at_record + kNameOffset;
      // Records are padded, so the length alone does not give the name's size: "A.B" may lie in a
      // record of 24 bytes, leaving 5 after the offset, and the NUL at 3 ends it.
      const void* end = std::memchr(entry, '\0', length - kNameOffset);
      const std::size_t size = end != nullptr
                                   ? static_cast<std::size_t>(static_cast<const char*>(end) - entry)
                                   : length - kNameOffset;
      listed.names.emplace_back(entry, size);
      at_record += length;
    }
  }
  ::close(fd);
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
  ++version_;
}

const std::vector<std::string>* DirectoryListing::Entries() {
  if (state_ == State::kNone && enabled_) {
    // Set before the attempt, so a failed listing is not tried again until Reset. A partial list
    // is dropped, since Missing would report its unread names as absent.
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
  if (state_ != State::kMade) return false;
  // Looked up again only when the listing has changed since.
  if (answer.version != version_) {
    // A fresh answer has version 0 and the listing starts at 1, so the first question always
    // looks.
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
