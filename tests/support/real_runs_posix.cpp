/*
 * Lays out the game directories that test runs work on, reads them back, and holds one locked.
 * File sets travel as maps from name to bytes: Populate writes one to disk, DirectoryEntries reads
 * one back, and WithoutClock masks the part that the clock changes. Separately, a binary is copied
 * to a folder under /tmp, and the copies live in a static map until the test process ends.
 */
#include "support/real_runs_posix.h"

#include <stdlib.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "ground/run_error.h"
#include "support/host_records.h"
#include "support/sample_game.h"
#include "support/temp_files.h"

namespace tamor::testing {

Files DirectoryEntries(const std::filesystem::path& dir) {
  Files files;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    // The link test comes first, since the other tests follow a link and would report its target:
    // a link to a folder is "<link>", not "<dir>".
    if (entry.is_symlink()) {
      files[name] = "<link>";
    } else if (entry.is_fifo()) {
      files[name] = "<fifo>";
    } else if (entry.is_character_file()) {
      files[name] = "<device>";
    } else if (entry.is_directory()) {
      files[name] = "<dir>";
    } else {
      files[name] = ReadFile(entry.path().string());
    }
  }
  return files;
}

void Populate(const std::filesystem::path& dir, const Files& files) {
  std::filesystem::create_directories(dir);
  for (const auto& [name, bytes] : files) WriteFile((dir / name).string(), bytes);
}

Files QueuedGame() {
  Files game = SampleGameFiles();
  const QueuedTexts queued = OtherProgramsTexts(100, 50);
  game["mess.ext"] = queued.mess;
  game["messpnt.ext"] = queued.pointers;
  game["tamor.log"] = "old log\r\n";
  return game;
}

// Steps over seven line ends, so that `at` begins the eighth line, and replaces the text up to the
// next line end, which is kept. A log with fewer than seven line ends, such as "old log\r\n",
// comes back unchanged.
std::string LogWithoutClock(const std::string& log) {
  std::size_t at = 0;
  for (int line = 0; line < 7 && at != std::string::npos; ++line) {
    at = log.find("\r\n", at);
    if (at != std::string::npos) at += 2;
  }
  if (at == std::string::npos) return log;
  const std::size_t end = log.find("\r\n", at);
  return log.substr(0, at) + "<date line>" + (end == std::string::npos ? "" : log.substr(end));
}

Files WithoutClock(Files files) {
  if (const auto log = files.find("tamor.log"); log != files.end()) {
    log->second = LogWithoutClock(log->second);
  }
  return files;
}

HeldLock::HeldLock(const std::filesystem::path& dir) : disk_(std::make_unique<LinuxDisk>()) {
  try {
    disk_->LockDirectory(dir.string());
  } catch (const RunError& e) {
    error_ = e.number();
  }
}

ReachableBinary::ReachableBinary(const std::string& binary) {
  char folder[] = "/tmp/tamor-bin-XXXXXX";
  if (::mkdtemp(folder) == nullptr) {
    why_ = std::string("mkdtemp under /tmp: ") + std::strerror(errno);
    return;
  }
  // Set before the steps that can fail, so that the destructor removes the folder even when no
  // copy was made.
  folder_ = folder;
  std::error_code error;
  // mkdtemp makes the folder with mode 0700, which other users cannot enter.
  std::filesystem::permissions(
      folder_,
      std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
          std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
          std::filesystem::perms::others_exec,
      error);
  if (!error)
    std::filesystem::copy_file(binary, folder_ / std::filesystem::path(binary).filename(), error);
  if (error) {
    why_ = "a copy of " + binary + " in " + folder_.string() + ": " + error.message();
    return;
  }
  path_ = (folder_ / std::filesystem::path(binary).filename()).string();
}

ReachableBinary::~ReachableBinary() {
  std::error_code ignored;
  if (!folder_.empty()) std::filesystem::remove_all(folder_, ignored);
}

const ReachableBinary& ReachableCopyOf(const std::string& binary) {
  static std::map<std::string, std::unique_ptr<ReachableBinary>> copies;
  std::unique_ptr<ReachableBinary>& copy = copies[binary];
  // A failed attempt is kept too: its path stays empty and the copy is not tried again.
  if (!copy) copy = std::make_unique<ReachableBinary>(binary);
  return *copy;
}

const std::string& ReachableByAnyUser(const std::string& binary) {
  const ReachableBinary& copy = ReachableCopyOf(binary);
  return copy.path().empty() ? binary : copy.path();
}

}  // namespace tamor::testing
