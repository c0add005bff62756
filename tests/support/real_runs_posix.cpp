#include "support/real_runs_posix.h"

#include "ground/run_error.h"
#include "support/temp_files.h"

namespace tamor::testing {

Files DirectoryEntries(const std::filesystem::path& dir) {
  Files files;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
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

HeldLock::HeldLock(const std::filesystem::path& dir) : disk_(std::make_unique<PosixDisk>()) {
  try {
    disk_->LockDirectory(dir.string());
  } catch (const RunError& e) {
    error_ = e.number();
  }
}

}  // namespace tamor::testing
