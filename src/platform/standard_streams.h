// Standard output and standard error as raw bytes: no line-end conversion
// on any system.
#pragma once

#include <string>
#include <string_view>

namespace tamor {

enum class StandardStream { kOutput, kError };

// Writes all the bytes; gives "" when they were all taken, else the reason
// as the system gives it ("No space left on device").
std::string WriteStandardStream(StandardStream stream, std::string_view bytes);

}  // namespace tamor
