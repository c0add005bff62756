// A program run as a child under ptrace, with one of its system calls made
// to fail, or to do less than asked, as a faulty system would: the n-th
// call of the given numbers whose descriptor (the first argument) names a
// file whose path holds the text given. Or the call is made, and something
// else happens to the file system right after it, as another process could
// make it happen there. Linux on x86-64 only; elsewhere `traced` is false.
#pragma once

#include <functional>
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
  // The path the call is given (the second argument of a call on a
  // directory's descriptor, ...at) holds this text ("": any).
  std::string name{};
  // Every matching call from the n-th on, not only the n-th; with `times`
  // above 0, that many of them.
  bool every = false;
  int times = 0;
  // The call's flags (the third argument, as openat's) hold all these bits.
  unsigned long long flags = 0;
  // Called at the end of each call met, after the call was made (or failed
  // as asked), while the program waits.
  std::function<void()> after{};
  // Each status (fstat, newfstatat, statx) of the file gives its inode
  // number with these bits flipped.
  unsigned long long inode_flip = 0;
};

// How the traced child starts.
struct TracedChild {
  // In a mount namespace of its own, /proc hidden under an empty file
  // system; `FaultedRun::proc_hidden` tells whether the system allowed it.
  bool hide_proc = false;
  // In a new session, without a controlling terminal, so that a terminal
  // it opens without O_NOCTTY would become its own.
  bool new_session = false;
};

struct FaultedRun {
  ProcessResult result;
  bool traced = false;       // the system lets a test trace its child
  bool injected = false;     // the matching call was met
  bool proc_hidden = false;  // TracedChild::hide_proc done
  // As the program began to exit: the paths of its open descriptors, and
  // its controlling terminal's device number (0: none).
  std::vector<std::string> open_at_exit;
  long long terminal_at_exit = -1;
};

// Runs `program` with `args` in `directory` (standard input the null
// device), within kDefaultTimeoutSeconds, `fault` injected.
FaultedRun RunWithSyscallFault(const std::string& program, const std::vector<std::string>& args,
                               const std::string& directory, const SyscallFault& fault,
                               const TracedChild& child = {});

}  // namespace tamor::testing
