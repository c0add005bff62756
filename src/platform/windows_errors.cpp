/*
 * Turns a Windows error code into the run's error number with one switch, keeping no state and
 * making no system call. The operation counts as well as the code: it can settle the answer before
 * the switch, change it for some codes, and pick the fallback for codes not listed.
 */
#include "platform/windows_errors.h"

#include <windows.h>

#include "ground/run_error.h"

namespace tamor {

namespace {
// Not named by every SDK.
constexpr unsigned long kErrorNoSuchDevice = 433;
constexpr unsigned long kErrorDiskQuotaExceeded = 1295;
}  // namespace

int RunErrorForWindowsError(unsigned long system_error, DiskOp op) {
  // A failed length query gives this number whatever the system's code, so the switch never meets
  // kLength.
  if (op == DiskOp::kLength) return err::kBadRecordNumber;
  const bool naming = op == DiskOp::kOpen || op == DiskOp::kRemove;
  switch (system_error) {
    case ERROR_FILE_NOT_FOUND:
      return err::kFileNotFound;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_DIRECTORY:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
      return err::kPathNotFound;
    case ERROR_ACCESS_DENIED:
    case ERROR_INVALID_ACCESS:
    case ERROR_NETWORK_ACCESS_DENIED:
    case ERROR_DELETE_PENDING:
    case ERROR_CURRENT_DIRECTORY:
    case ERROR_INVALID_HANDLE:
      return err::kPathFileAccess;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_SHARING_BUFFER_EXCEEDED:
    case ERROR_LOCK_FAILED:
    case ERROR_DRIVE_LOCKED:
    case ERROR_USER_MAPPED_FILE:
    case ERROR_WRITE_PROTECT:
      return err::kPermissionDenied;
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_BUFFER_OVERFLOW:
      return err::kBadFileName;
    // Blamed on the name only where the operation was kOpen or kRemove; for the others it counts
    // as a device failure.
    case ERROR_INVALID_PARAMETER:
      return naming ? err::kBadFileName : err::kDeviceFailure;
    case ERROR_TOO_MANY_OPEN_FILES:
    case ERROR_CANNOT_MAKE:
      return err::kTooManyFiles;
    // A full disk met by kOpen gives kTooManyFiles, met by kWrite kDiskFull.
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
    case kErrorDiskQuotaExceeded:
      return naming ? err::kTooManyFiles : err::kDiskFull;
    case ERROR_FILE_TOO_LARGE:
      return err::kDiskFull;
    case ERROR_NOT_READY:
    case ERROR_NO_MEDIA_IN_DRIVE:
    case ERROR_WRONG_DISK:
      return err::kDiskNotReady;
    case ERROR_INVALID_DRIVE:
    case ERROR_DEV_NOT_EXIST:
    case ERROR_BAD_UNIT:
    case kErrorNoSuchDevice:
      return err::kDeviceUnavailable;
    case ERROR_CRC:
    case ERROR_SECTOR_NOT_FOUND:
    case ERROR_NOT_DOS_DISK:
      return err::kDiskMediaError;
    case ERROR_WRITE_FAULT:
    case ERROR_READ_FAULT:
    case ERROR_GEN_FAILURE:
    case ERROR_IO_DEVICE:
      return err::kDeviceFailure;
    case ERROR_NEGATIVE_SEEK:
    case ERROR_SEEK:
      return err::kBadRecordNumber;
    // ERROR_SUCCESS (0) would land here too and come out as an error, so pass only the code of an
    // operation that failed.
    default:
      return (op == DiskOp::kWrite || op == DiskOp::kClose) ? err::kDeviceFailure
                                                            : err::kPathFileAccess;
  }
}

}  // namespace tamor
