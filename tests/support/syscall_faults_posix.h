// A program run as a child under ptrace, with one of its system calls made
// to fail, or to do less than asked, as a faulty system would: the n-th
// call of the given numbers whose descriptor (the first argument) names a
// file whose path holds the text given. Linux on x86-64 only; elsewhere
// `traced` is false.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "support/process.h"

namespace tamor::testing {

struct SyscallFault {
  std::vector<long> numbers;  // the system calls (SYS_...), any one of them
  std::string file;           // held by the path of the first argument's file ("": any)
  int nth = 1;                // the n-th matching call, from 1
  int error = 0;              // the call is not made and fails with this errno ...
  // ... or, with no error, is made with its count (the third argument) cut
  // to this many bytes: a short read or write.
  std::optional<unsigned long> count{};
};

struct FaultedRun {
  ProcessResult result;
  bool traced = false;    // the system lets a test trace its child
  bool injected = false;  // the matching call was met
};

// Runs `program` with `args` in `directory` (standard input the null
// device), within kDefaultTimeoutSeconds, `fault` injected.
FaultedRun RunWithSyscallFault(const std::string& program, const std::vector<std::string>& args,
                               const std::string& directory, const SyscallFault& fault);

}  // namespace tamor::testing
