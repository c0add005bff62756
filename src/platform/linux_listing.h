// A fast path of the Linux disk: the game directory's entries, listed once
// and kept up to date with the run's own creates and deletes, so that each
// name is matched and a missing file told without a call. A file that
// another process makes in the directory during the run is not in it.
// Switched off, it holds no listing and every question goes to the file
// system.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tamor::posix {

// The entries of a directory as the system lists them: `dir` with its
// closing "/", or empty for the current directory; or the directory open as
// `dir_fd` (a descriptor of any kind, O_PATH included, left open).
// `open_error` is the system's number where the directory cannot be opened;
// `read_error` where the listing stopped short of its end, `names` then
// holding those read before.
struct DirectoryNames {
  std::vector<std::string> names;
  int open_error = 0;
  int read_error = 0;
};
DirectoryNames ListDirectory(const std::string& dir);
DirectoryNames ListDirectory(int dir_fd);

class DirectoryListing {
 public:
  explicit DirectoryListing(bool enabled = true) : enabled_(enabled) {}

  // Forgets the listing: the next question lists the directory open as
  // `dir_fd`, which stays open while the listing is used.
  void Reset(int dir_fd);
  // The entries, listed at the first call; none when the directory cannot
  // be listed whole, or the listing is off.
  const std::vector<std::string>* Entries();

  // A caller's answer of Missing, kept until the listing changes.
  struct Answer {
    bool listed = false;
    std::uint64_t version = 0;
  };
  // Whether the listing, once made, tells that `entry` is missing.
  bool Missing(const std::string& entry, Answer& answer) const;
  // The run made `entry`, or deleted it, or found it there or gone.
  void Note(const std::string& entry, bool exists);

 private:
  enum class State { kNone, kMade, kFailed };

  bool enabled_;
  int dir_fd_ = -1;
  State state_ = State::kNone;
  std::vector<std::string> entries_;
  std::uint64_t version_ = 1;  // changes with every change of the entries
};

}  // namespace tamor::posix
