#include "support/real_runs_posix.h"

#include "ground/run_error.h"
#include "support/host_records.h"
#include "support/sample_game.h"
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

HeldLock::HeldLock(const std::filesystem::path& dir) : disk_(std::make_unique<PosixDisk>()) {
  try {
    disk_->LockDirectory(dir.string());
  } catch (const RunError& e) {
    error_ = e.number();
  }
}

}  // namespace tamor::testing
