// Names on a Windows system: the bytes a run names files with, as the wide
// characters the system is asked with.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tamor {

// The bytes in wide characters, converted as one string through the ANSI
// code page; none where the code page takes no such bytes.
std::optional<std::wstring> WideInCodePage(std::string_view bytes);

}  // namespace tamor
