// The program's own texts shown in the banner and the announcement.
#pragma once

namespace tamor {

inline constexpr const char* kVersionText = "TAMOR 2.1b";
// 7-bit ASCII; banner line 5 (after nine blanks) and the announcement's last line.
inline constexpr const char* kCreditText = "Free add-on for VGAP hosts, no warranty";

}  // namespace tamor
