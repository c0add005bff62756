// What a POSIX system's failures mean to a run: the run error number for a
// system error number, and the texts of a diagnostic line (what the run was
// doing, and why it failed).
#pragma once

#include <string>

#include "platform/disk.h"

namespace tamor {

// The run error number for a system error number met by an operation.
int RunErrorForErrno(int system_error, DiskOp op);

namespace posix {

// What the run was doing, in the words of its diagnostic line.
const char* OpenText(OpenMode mode);

// The system's reason for an error number.
std::string Reason(int system_error);

// The run error of a system error number, with the path, the operation and
// the system's reason.
[[noreturn]] void RaiseErrno(int system_error, DiskOp op, const std::string& path,
                             const char* operation);

// A refusal of the run's own rules: 75, with the rule as the reason.
[[noreturn]] void Refuse(const std::string& path, const char* operation, const char* why);

}  // namespace posix

}  // namespace tamor
