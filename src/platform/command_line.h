// The program's arguments after its name, as this system hands them over.
#pragma once

#include <string>
#include <vector>

namespace tamor {

// The arguments after the program's name, as bytes.
//
// On a POSIX system: `argv` as it is. On Windows: the command line in wide
// characters (GetCommandLineW, split by CommandLineToArgvW), not the ANSI
// `argv` that the system makes of it with best-fit replacements (a
// full-width "ＧＡＭＥ７" there is "GAME7", another directory). Each argument
// is given in the ANSI code page, each character exactly as the code page
// shows it; one that it cannot show exactly is "?", which no file name may
// hold, so that a name with one is refused (64) and never taken for
// another name.
std::vector<std::string> ProgramArguments(int argc, char** argv);

}  // namespace tamor
