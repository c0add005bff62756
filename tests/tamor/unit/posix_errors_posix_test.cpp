// The meaning of each system error number for the run: every row of the
// table, the operations that change it, and the numbers it does not name.
#include <gtest/gtest.h>

#include <cerrno>

#include "ground/run_error.h"
#include "platform/disk.h"
#include "platform/posix_errors.h"

namespace tamor {
namespace {

struct Row {
  int system_error;
  DiskOp op;
  int error;
};

TEST(PosixErrors, EveryRowOfTheTable) {
  const Row rows[] = {
      {ENOENT, DiskOp::kOpen, err::kPathNotFound},
      {ENOTDIR, DiskOp::kRemove, err::kPathNotFound},
      {EACCES, DiskOp::kOpen, err::kPathFileAccess},
      {EPERM, DiskOp::kRemove, err::kPathFileAccess},
      {EISDIR, DiskOp::kOpen, err::kPathFileAccess},
      {EBADF, DiskOp::kRead, err::kPathFileAccess},
      {EBADF, DiskOp::kWrite, err::kPathFileAccess},
      {EROFS, DiskOp::kWrite, err::kPermissionDenied},
      {EBUSY, DiskOp::kRemove, err::kPermissionDenied},
      {ETXTBSY, DiskOp::kOpen, err::kPermissionDenied},
      {EAGAIN, DiskOp::kOpen, err::kPermissionDenied},
      {EAGAIN, DiskOp::kWrite, err::kPermissionDenied},
      {EWOULDBLOCK, DiskOp::kOpen, err::kPermissionDenied},
      {ENOLCK, DiskOp::kOpen, err::kPermissionDenied},
      {ENOLCK, DiskOp::kWrite, err::kPermissionDenied},
      {ENAMETOOLONG, DiskOp::kOpen, err::kBadFileName},
      {ELOOP, DiskOp::kOpen, err::kBadFileName},
      {ELOOP, DiskOp::kRemove, err::kBadFileName},
      {EINVAL, DiskOp::kOpen, err::kBadFileName},
      {EINVAL, DiskOp::kRemove, err::kBadFileName},
      {EINVAL, DiskOp::kRead, err::kDeviceFailure},
      {EINVAL, DiskOp::kWrite, err::kDeviceFailure},
      {EINVAL, DiskOp::kClose, err::kDeviceFailure},
      {EMFILE, DiskOp::kOpen, err::kTooManyFiles},
      {ENFILE, DiskOp::kOpen, err::kTooManyFiles},
      {ENOSPC, DiskOp::kOpen, err::kTooManyFiles},
      {ENOSPC, DiskOp::kRemove, err::kTooManyFiles},
      {EDQUOT, DiskOp::kOpen, err::kTooManyFiles},
      {ENOSPC, DiskOp::kWrite, err::kDiskFull},
      {ENOSPC, DiskOp::kClose, err::kDiskFull},
      {EDQUOT, DiskOp::kWrite, err::kDiskFull},
      {EFBIG, DiskOp::kWrite, err::kDiskFull},
      {EFBIG, DiskOp::kOpen, err::kDiskFull},
      {EIO, DiskOp::kRead, err::kDeviceFailure},
      {EIO, DiskOp::kOpen, err::kDeviceFailure},
      {EIO, DiskOp::kClose, err::kDeviceFailure},
      {ENXIO, DiskOp::kOpen, err::kDiskNotReady},
      {ENODEV, DiskOp::kRead, err::kDiskNotReady},
#ifdef ENOMEDIUM
      {ENOMEDIUM, DiskOp::kOpen, err::kDiskNotReady},
#endif
#ifdef EMEDIUMTYPE
      {EMEDIUMTYPE, DiskOp::kOpen, err::kDiskMediaError},
      {EMEDIUMTYPE, DiskOp::kWrite, err::kDiskMediaError},
#endif
      // A length that cannot be had is a record the file does not hold,
      // whatever the system's reason.
      {EIO, DiskOp::kLength, err::kBadRecordNumber},
      {EACCES, DiskOp::kLength, err::kBadRecordNumber},
      {EOVERFLOW, DiskOp::kLength, err::kBadRecordNumber},
      // The numbers the table does not name: a failed write or close is the
      // device's failure, anything else an access error.
      {EOVERFLOW, DiskOp::kWrite, err::kDeviceFailure},
      {EXDEV, DiskOp::kClose, err::kDeviceFailure},
      {EOVERFLOW, DiskOp::kRead, err::kPathFileAccess},
      {EXDEV, DiskOp::kOpen, err::kPathFileAccess},
      {ESPIPE, DiskOp::kRemove, err::kPathFileAccess},
      {0, DiskOp::kOpen, err::kPathFileAccess},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(RunErrorForErrno(row.system_error, row.op), row.error)
        << "errno " << row.system_error << ", op " << static_cast<int>(row.op);
  }
}

}  // namespace
}  // namespace tamor
