// Texts that differ between systems, each defined in the system's own file
// (posix_system.cpp, windows_system.cpp).
#pragma once

#include <string_view>

namespace tamor {

// The end of a screen line, and of each line of a report on standard
// output: "\n", or CR LF on Windows, so that output redirected into a file
// reads well in a Windows editor.
extern const std::string_view kScreenLineEnd;

// The sentence of tamor's usage that says where its manual is, with its
// line ends.
extern const std::string_view kManualSentence;

}  // namespace tamor
