// The parts of the system that are a POSIX system's own.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <ctime>
#include <memory>
#include <string>
#include <string_view>

#include "platform/linux_disk.h"
#include "platform/system_parts.h"

namespace tamor {

const std::string_view kScreenLineEnd = "\n";
const std::string_view kManualSentence =
    "man tamor tells the files, the endings and every error number.\n";

namespace {

std::tm LocalNow(long* nanoseconds) {
  std::timespec ts{};
  std::timespec_get(&ts, TIME_UTC);
  std::tm local{};
  localtime_r(&ts.tv_sec, &local);
  if (nanoseconds != nullptr) *nanoseconds = ts.tv_nsec;
  return local;
}

class SystemClock : public Clock {
 public:
  LocalDate Today() override {
    std::tm local = LocalNow(nullptr);
    return {local.tm_mon + 1, local.tm_mday, local.tm_year + 1900};
  }
  LocalTime Now() override {
    long ns = 0;
    std::tm local = LocalNow(&ns);
    return {local.tm_hour, local.tm_min, local.tm_sec, static_cast<int>(ns / 10'000'000)};
  }
};

}  // namespace

bool PrepareProcess() {
  // A closed standard descriptor is opened on the null device, so that no
  // file of the run becomes descriptor 0, 1 or 2 and takes the screen's or
  // the diagnostics' bytes.
  bool stdout_closed = false;
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    if (fd == STDOUT_FILENO) stdout_closed = true;
    const int opened = ::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
    if (opened >= 0 && opened != fd) {
      ::dup2(opened, fd);
      ::close(opened);
    }
  }
  // A closed console or a file-size limit is met as a failed write, not a signal.
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
  return stdout_closed;
}

std::unique_ptr<Disk> NewSystemDisk(const std::string& typed_game_dir) {
  return std::make_unique<LinuxDisk>(typed_game_dir);
}

std::unique_ptr<Clock> NewSystemClock() { return std::make_unique<SystemClock>(); }

}  // namespace tamor
