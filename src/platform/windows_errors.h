// What a Windows system's failures mean to a run: the run error number for
// a Windows error code.
#pragma once

#include "platform/disk.h"

namespace tamor {

// The run error number for a Windows error code (GetLastError) met by an
// operation.
int RunErrorForWindowsError(unsigned long system_error, DiskOp op);

}  // namespace tamor
