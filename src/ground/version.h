// The program's own texts shown in the banner and the announcement.
#pragma once

#include "tamor_release.h"  // generated: TAMOR_RELEASE, from CMakeLists.txt

namespace tamor {

inline constexpr const char* kVersionText = "TAMOR " TAMOR_RELEASE;
// 7-bit ASCII; banner line 5 (after nine blanks) and the announcement's last line.
inline constexpr const char* kCreditText = "Free add-on for VGAP hosts, no warranty";

}  // namespace tamor
