// GameDir: the directory prefix of every file of the run.
#pragma once

#include <string>
#include <string_view>

#include "ground/text.h"

namespace tamor {

// Leading blanks skipped, a-z in capitals, trailing blanks removed, and a
// closing "\" appended unless the text already ends in one. Characters are
// those of the system's code page: the second byte of a double-byte
// character is never made a capital, nor taken for the closing "\".
Text FormGameDir(std::string_view command_line);

// The same directory as the operator typed it: the same steps, but the
// letters left as they are. The disk looks it up in this spelling first.
std::string TypedGameDir(std::string_view command_line);

}  // namespace tamor
