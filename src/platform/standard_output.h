// Standard output as raw bytes: no line-end conversion on any system.
#pragma once

#include <string>
#include <string_view>

namespace tamor {

// Writes all the bytes; gives "" when they were all taken, else the reason
// as the system gives it ("No space left on device").
std::string WriteStandardOutput(std::string_view bytes);

}  // namespace tamor
