// What a POSIX system's failures mean to a run: the run error number for a
// system error number, and the system's reason for the diagnostic line.
#pragma once

#include <string>

#include "platform/disk.h"

namespace tamor {

// The run error number for a system error number met by an operation.
int RunErrorForErrno(int system_error, DiskOp op);

namespace posix {

// The system's reason for an error number.
std::string Reason(int system_error);

// The run error of a system error number, with the path, the operation and
// the system's reason.
[[noreturn]] void RaiseErrno(int system_error, DiskOp op, const std::string& path,
                             const char* operation);

}  // namespace posix

}  // namespace tamor
