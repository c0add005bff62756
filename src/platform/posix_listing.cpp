/*
 * Reads a directory's names in one pass and answers later questions from memory. Entries fills the
 * listing on demand, Note edits it as files come and go, and Missing consults it. All three depend
 * on the state, and the version number tells a caller's stored Answer when it is stale.
 */
#include "platform/posix_listing.h"

#include <dirent.h>

#include <utility>

#include "platform/posix_names.h"

namespace tamor::posix {

DirectoryNames ListDirectory(const std::string& dir) {
  DirectoryNames listed;
  DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
  if (d == nullptr) {
    listed.open_error = errno;
    return listed;
  }
  for (;;) {
    // A null from readdir means either the end or a failure; only errno, cleared beforehand, tells
    // them apart.
    errno = 0;
    const dirent* e = ::readdir(d);
    if (e == nullptr) break;
    listed.names.emplace_back(e->d_name);
  }
  // Taken before closedir, which may set errno itself.
  listed.read_error = errno;
  ::closedir(d);
  return listed;
}

void DirectoryListing::Reset(std::string dir) {
  dir_ = std::move(dir);
  state_ = State::kNone;
  entries_.clear();
  ++version_;
}

const std::vector<std::string>* DirectoryListing::Entries() {
  if (state_ == State::kNone && enabled_) {
    // Set first, so a directory that fails to list is not tried again until Reset.
    state_ = State::kFailed;
    DirectoryNames listed = ListDirectory(dir_);
    if (listed.open_error == 0 && listed.read_error == 0) {
      entries_ = std::move(listed.names);
      state_ = State::kMade;
      ++version_;
    }
  }
  return state_ == State::kMade ? &entries_ : nullptr;
}

bool DirectoryListing::Missing(const std::string& entry, Answer& answer) const {
  // False here means not known to be missing, so the caller must still ask the system.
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
