// What a Windows console is given of standard output and standard error.
#pragma once

#include <string>
#include <string_view>

namespace tamor {

// The bytes, of the ANSI code page, as the wide characters a console is
// given.
std::wstring ConsoleText(std::string_view bytes);

}  // namespace tamor
