// The parts of the system that are Windows' own.
#include <windows.h>

#include <memory>
#include <string>
#include <string_view>

#include "platform/system_parts.h"
#include "platform/windows_disk.h"

namespace tamor {

// CR LF, the line end of Windows text files, so that the screen redirected
// into a file reads well in a Windows editor.
const std::string_view kScreenLineEnd = "\r\n";
const std::string_view kManualSentence =
    "tamor.txt, beside tamor.exe, tells the files, the endings and every\n"
    "error number.\n";

namespace {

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

}  // namespace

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

std::unique_ptr<Disk> NewSystemDisk(const std::string& typed_game_dir) {
  return std::make_unique<WindowsDisk>(typed_game_dir);
}

std::unique_ptr<Clock> NewSystemClock() { return std::make_unique<SystemClock>(); }

}  // namespace tamor
