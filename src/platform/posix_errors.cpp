/*
 * Turns a failed system call's errno into the run's own error. RunErrorForErrno picks the number
 * from errno and the operation that met it; RaiseErrno throws that number with the path, the
 * operation and the text from Reason.
 */
#include "platform/posix_errors.h"

#include <cerrno>
#include <system_error>

#include "ground/run_error.h"

namespace tamor {

int RunErrorForErrno(int system_error, DiskOp op) {
  // Decided before errno is looked at: a failed length query gives this number even for ENOENT.
  if (op == DiskOp::kLength) return err::kBadRecordNumber;
  const bool opening = op == DiskOp::kOpen || op == DiskOp::kRemove;
  switch (system_error) {
    case ENOENT:
    case ENOTDIR:
      return err::kPathNotFound;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EBADF:
      return err::kPathFileAccess;
    case EROFS:
    case EBUSY:
    case ETXTBSY:
    case EAGAIN:
#if defined(EWOULDBLOCK) && EWOULDBLOCK != EAGAIN
    // Where the two share a value, this second label would be a duplicate case and not compile.
    case EWOULDBLOCK:
#endif
    case ENOLCK:
      return err::kPermissionDenied;
    case ENAMETOOLONG:
    case ELOOP:
      return err::kBadFileName;
    case EINVAL:
      return opening ? err::kBadFileName : err::kDeviceFailure;
    case EMFILE:
    case ENFILE:
      return err::kTooManyFiles;
    case ENOSPC:
    case EDQUOT:
      // ENOSPC gives kTooManyFiles on an open or a remove, but kDiskFull on a write.
      return opening ? err::kTooManyFiles : err::kDiskFull;
    case EFBIG:
      return err::kDiskFull;
    case EIO:
      return err::kDeviceFailure;
    case ENXIO:
    case ENODEV:
#ifdef ENOMEDIUM
    case ENOMEDIUM:
#endif
      return err::kDiskNotReady;
#ifdef EMEDIUMTYPE
    case EMEDIUMTYPE:
      return err::kDiskMediaError;
#endif
    default:
      return (op == DiskOp::kWrite || op == DiskOp::kClose) ? err::kDeviceFailure
                                                            : err::kPathFileAccess;
  }
}

namespace posix {

std::string Reason(int system_error) { return std::generic_category().message(system_error); }

void RaiseErrno(int system_error, DiskOp op, const std::string& path, const char* operation) {
  throw RunError(RunErrorForErrno(system_error, op),
                 ErrorContext{path, 0, operation, Reason(system_error)});
}

}  // namespace posix
}  // namespace tamor
