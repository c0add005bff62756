#include "platform/system.h"

#include <string>
#include <string_view>

#include "platform/standard_streams.h"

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

// The screen's line end: CR LF, the line end of Windows text files, so that
// the screen redirected into a file reads well in a Windows editor.
constexpr std::string_view kScreenLineEnd = "\r\n";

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

// Whether a standard handle refers to nothing: none given, or a value that
// the parent did not let this process inherit.
bool IsInvalidStandardHandle(HANDLE h) {
  if (h == nullptr || h == INVALID_HANDLE_VALUE) return true;
  SetLastError(NO_ERROR);
  return GetFileType(h) == FILE_TYPE_UNKNOWN && GetLastError() != NO_ERROR;
}

// Gives whether standard output was closed when the process started.
bool PrepareProcess() {
  // A drive without its disk fails the file access (disk not ready) instead
  // of asking the operator in a dialog box.
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  // A standard handle that is not valid is set to one on the null device,
  // so that no file of the run gets its value and takes the screen's or
  // the diagnostics' bytes.
  bool stdout_closed = false;
  for (const DWORD which : {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE}) {
    if (!IsInvalidStandardHandle(GetStdHandle(which))) continue;
    if (which == STD_OUTPUT_HANDLE) stdout_closed = true;
    HANDLE null_device =
        CreateFileW(L"NUL", which == STD_INPUT_HANDLE ? GENERIC_READ : GENERIC_WRITE,
                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (null_device != INVALID_HANDLE_VALUE) SetStdHandle(which, null_device);
  }
  return stdout_closed;
}

#else

using SystemDisk = PosixDisk;

constexpr std::string_view kScreenLineEnd = "\n";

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

// Gives whether standard output was closed when the process started.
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

#endif

// Standard output, written line by line with no conversion of any byte but
// for a Windows console (see WriteStandardText). A console that takes
// nothing more is not the run's failure.
class StdoutScreen : public Screen {
 public:
  void Show(std::string_view line) override {
    std::string bytes(line);
    bytes += kScreenLineEnd;
    WriteStandardText(StandardStream::kOutput, bytes);
  }
};

// Standard error, a line at a time, each ended as a screen line is.
class StderrDiagnostics : public Diagnostics {
 public:
  void Write(std::string_view line) override {
    std::string bytes(line);
    bytes += kScreenLineEnd;
    WriteStandardText(StandardStream::kError, bytes);
  }
};

}  // namespace

std::string WriteScreenText(std::string_view text) {
  std::string bytes;
  for (char c : text) {
    if (c == '\n') {
      bytes += kScreenLineEnd;
    } else {
      bytes += c;
    }
  }
  return WriteStandardStream(StandardStream::kOutput, bytes);
}

struct System::Parts {
  explicit Parts(const std::string& typed_game_dir) : disk(typed_game_dir) {}
  SystemDisk disk;
  StdoutScreen screen;
  StderrDiagnostics diagnostics;
  SystemClock clock;
};

System::System(const std::string& typed_game_dir) {
  standard_output_closed_ = PrepareProcess();
  parts_ = std::make_unique<Parts>(typed_game_dir);
}

System::~System() = default;

Disk& System::disk() { return parts_->disk; }
std::unique_ptr<Disk> System::DiskFor(const std::string& typed_game_dir) const {
  return std::make_unique<SystemDisk>(typed_game_dir);
}
Screen& System::screen() { return parts_->screen; }
Diagnostics& System::diagnostics() { return parts_->diagnostics; }
Clock& System::clock() { return parts_->clock; }

}  // namespace tamor
