// The program's own texts shown in the banner and the announcement.
#pragma once

#include <string>
#include <string_view>

#include "tamor_release.h"  // generated: TAMOR_RELEASE, from CMakeLists.txt

namespace tamor {

inline constexpr const char* kVersionText = "TAMOR " TAMOR_RELEASE;
// 7-bit ASCII; banner line 5 (after nine blanks) and the announcement's last line.
inline constexpr const char* kCreditText = "Free add-on for VGAP hosts, no warranty";

// The lines of `PROGRAM --version`, as GNU programs have them: the program,
// its package and the release, then the licence.
inline std::string VersionLines(std::string_view program) {
  return std::string(program) + " (TAMOR) " TAMOR_RELEASE
                                "\n"
                                "Public domain: anyone may use, copy, change and give it away.\n"
                                "There is NO WARRANTY, to the extent permitted by law.\n";
}

// The last lines of every --help: where to report problems.
inline constexpr std::string_view kReportProblemsText =
    "Report problems to the TAMOR developers in the project's issue tracker,\n"
    "with the output of --version and the run's TAMOR.LOG.\n";

}  // namespace tamor
