#include "platform/system.h"

#include <algorithm>
#include <string>

#ifdef _WIN32
#include <windows.h>

#include "platform/windows_disk.h"
#else
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <ctime>

#include "platform/posix_disk.h"
#endif

namespace tamor {

namespace {

#ifdef _WIN32

using SystemDisk = WindowsDisk;

// Standard output through WriteFile: the bytes as they are, each line ended
// by CR LF, the line end of Windows text files, so that the screen redirected
// into a file reads well in a Windows editor.
class StdoutScreen : public Screen {
 public:
  void Show(std::string_view line) override {
    HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    if (out == nullptr || out == INVALID_HANDLE_VALUE) return;
    std::string bytes(line);
    bytes += "\r\n";
    std::size_t done = 0;
    while (done < bytes.size()) {
      DWORD put = 0;
      const DWORD want = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 30));
      if (!WriteFile(out, bytes.data() + done, want, &put, nullptr) || put == 0) {
        return;  // a console that takes nothing more is not the run's failure
      }
      done += put;
    }
  }
};

// Standard error through WriteFile, each line ended by LF alone.
class StderrDiagnostics : public Diagnostics {
 public:
  void Write(std::string_view line) override {
    HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
    if (err == nullptr || err == INVALID_HANDLE_VALUE) return;
    std::string bytes(line);
    bytes += '\n';
    DWORD put = 0;
    WriteFile(err, bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr);
  }
};

class SystemClock : public Clock {
 public:
  LocalDate Today() override {
    SYSTEMTIME now{};
    GetLocalTime(&now);
    return {now.wMonth, now.wDay, now.wYear};
  }
  LocalTime Now() override {
    SYSTEMTIME now{};
    GetLocalTime(&now);
    return {now.wHour, now.wMinute, now.wSecond, now.wMilliseconds / 10};
  }
};

void PrepareProcess() {
  // A drive without its disk fails the file access (disk not ready) instead
  // of asking the operator in a dialog box.
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
}

#else

using SystemDisk = PosixDisk;

// Standard output, written line by line with no conversion of any byte, each
// line ended by LF.
class StdoutScreen : public Screen {
 public:
  void Show(std::string_view line) override {
    std::string out(line);
    out += '\n';
    std::size_t done = 0;
    while (done < out.size()) {
      ssize_t put = ::write(STDOUT_FILENO, out.data() + done, out.size() - done);
      if (put < 0 && errno == EINTR) continue;
      if (put <= 0) return;  // a console that takes nothing more is not the run's failure
      done += static_cast<std::size_t>(put);
    }
  }
};

// Standard error, one line at a time.
class StderrDiagnostics : public Diagnostics {
 public:
  void Write(std::string_view line) override {
    std::string out(line);
    out += '\n';
    std::size_t done = 0;
    while (done < out.size()) {
      ssize_t put = ::write(STDERR_FILENO, out.data() + done, out.size() - done);
      if (put < 0 && errno == EINTR) continue;
      if (put <= 0) return;
      done += static_cast<std::size_t>(put);
    }
  }
};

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

void PrepareProcess() {
  // A closed standard descriptor is opened on the null device, so that no
  // file of the run becomes descriptor 0, 1 or 2 and takes the screen's or
  // the diagnostics' bytes.
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    const int opened = ::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
    if (opened >= 0 && opened != fd) {
      ::dup2(opened, fd);
      ::close(opened);
    }
  }
  // A closed console or a file-size limit is met as a failed write, not a signal.
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
}

#endif

}  // namespace

struct System::Parts {
  explicit Parts(const std::string& typed_game_dir)
#ifdef _WIN32
      : disk()
#else
      : disk(typed_game_dir)
#endif
  {
    static_cast<void>(typed_game_dir);
  }
  SystemDisk disk;
  StdoutScreen screen;
  StderrDiagnostics diagnostics;
  SystemClock clock;
};

System::System(const std::string& typed_game_dir) {
  PrepareProcess();
  parts_ = std::make_unique<Parts>(typed_game_dir);
}

System::~System() = default;

Disk& System::disk() { return parts_->disk; }
Screen& System::screen() { return parts_->screen; }
Diagnostics& System::diagnostics() { return parts_->diagnostics; }
Clock& System::clock() { return parts_->clock; }

}  // namespace tamor
