// A POSIX system's names are bytes: a character each, with no code page.
#include "platform/code_page.h"

namespace tamor {

const char kPathSeparator = '/';

bool IsLeadByte(char) { return false; }

std::optional<std::string> NameInUtf8(std::string_view) { return std::nullopt; }

}  // namespace tamor
