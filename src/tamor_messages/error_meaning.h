// What a run error number means, in the words an operator reads.
#pragma once

#include <string_view>

namespace tamor::tamor_messages {

// "file not found" for 53 and so on; "unknown error" for a number not raised.
std::string_view ErrorMeaning(int number);

}  // namespace tamor::tamor_messages
