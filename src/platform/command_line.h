// The program's arguments after its name, as this system hands them over.
#pragma once

#include <optional>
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
// another name. There "/?" as the one argument is given as "--help".
std::vector<std::string> ProgramArguments(int argc, char** argv);

// The command line after the program's name exactly as typed, blanks and
// tabs inside it included, where the system hands it over as one piece and
// it holds no `"` (Windows), in the ANSI code page as above; the one blank
// or tab that ends the program's name is not part of it. None where a `"`
// asks for the arguments as the C runtime splits them, and none on a POSIX
// system, whose shell has split the line already.
std::optional<std::string> TypedCommandTail();

}  // namespace tamor
