// tamor-messages: lists and checks the messages queued for the host in a
// game directory. Only reads.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "platform/disk.h"

namespace tamor::tamor_messages {

inline constexpr int kConsistent = 0;
inline constexpr int kInconsistent = 1;
inline constexpr int kUnreadable = 2;  // also a command line that makes no sense

// The arguments after the program's name. The listing and the findings go to
// `out`; a failure to read a file or a wrong command line to `err`. Gives
// the exit status.
int RunTamorMessages(Disk& disk, const std::vector<std::string>& args, std::ostream& out,
                 std::ostream& err);

}  // namespace tamor::tamor_messages
