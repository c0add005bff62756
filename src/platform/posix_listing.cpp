#include "platform/posix_listing.h"

#include <dirent.h>

#include <utility>

#include "platform/posix_names.h"

namespace tamor::posix {

void DirectoryListing::Reset(std::string dir) {
  dir_ = std::move(dir);
  state_ = State::kNone;
  entries_.clear();
  ++version_;
}

const std::vector<std::string>* DirectoryListing::Entries() {
  if (state_ == State::kNone && enabled_) {
    state_ = State::kFailed;
    if (DIR* d = ::opendir(dir_.empty() ? "." : dir_.c_str())) {
      while (dirent* e = ::readdir(d)) entries_.emplace_back(e->d_name);
      ::closedir(d);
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
