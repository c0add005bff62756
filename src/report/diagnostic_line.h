// The line a fatal ending writes on standard error, for the operator.
#pragma once

#include <string>
#include <string_view>

#include "ground/run_error.h"

namespace tamor {

// The program's name + where (the file, and its record where there is one)
// + what it was doing + the system's reason + " (error NN)", the parts that
// are known joined by ": ", for instance
// "tamor: game7/mess.ext: open for writing: Permission denied (error 75)";
// then "; " and the hint, where the error has one.
// A run error that tells nothing of itself is named by its meaning. Both
// programs, tamor and tamor-messages, report a failure in this one form.
std::string DiagnosticLine(const RunError& error, std::string_view program = "tamor");
// The same without the program's name: what failed, for a line of a report.
std::string WhatFailed(const RunError& error);
// A text for a terminal: each control code (0 to 31, 127) as its decimal
// value in angle brackets ("<10>", "<27>"), so that no byte of a name can
// end a line or act on the terminal; every other byte as it is. The
// diagnostic line is made so.
std::string ControlCodesShown(std::string_view text);

}  // namespace tamor
