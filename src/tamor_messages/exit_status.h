// tamor-messages' exit statuses, each named for what it tells, and the words
// every diagnostic of the program begins with. The bottom of the program:
// every piece that ends with a status takes it from here.
#pragma once

#include <string_view>

#include "ground/run_error.h"

namespace tamor::tamor_messages {

// Several share a number.
inline constexpr int kConsistent =
    0;  // the queue is consistent (after a removal too); help, version
inline constexpr int kInconsistent = 1;     // the check has findings
inline constexpr int kRunWouldBeFatal = 1;  // the preview's run would end fatally
inline constexpr int kRemovalRefused = 1;   // --remove-last-run removed nothing
inline constexpr int kRemovalLeavesFindings =
    3;                                     // removed (or would be), the queue still not consistent
inline constexpr int kUnreadable = 2;      // a file of the queue cannot be read, or locked
inline constexpr int kBadCommandLine = 2;  // a command line that makes no sense
inline constexpr int kReportNotWritten = 2;  // the report or the map not written whole
inline constexpr int kRemovalFailed = 2;     // a step of the removal failed
inline constexpr int kNoMemory = 2;          // the system gave no more memory
// The game directory's lock not had in time (another run held it): it may
// be had later (EX_TEMPFAIL of sysexits.h, as tamor's).
inline constexpr int kLockNotHad = kTemporaryFailureStatus;

// The status of a check over several games: the worst of theirs, where a
// higher status is the worse one (a game that cannot be read, 2, over one
// with findings, 1, over a consistent one, 0).
inline int WorstStatus(int a, int b) { return a > b ? a : b; }

// The name every diagnostic of the program begins with.
inline constexpr std::string_view kProgram = "tamor-messages";

// What the program says when the system gives it no more memory.
inline constexpr const char* kOutOfMemory = "tamor-messages: out of memory\n";

}  // namespace tamor::tamor_messages
