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

// The prefix of a name that the system does not parse as a path: "\\?\"
// (the rest passed on unparsed: no limit on its length, trailing dots and
// blanks kept), "\\.\" (the device namespace: a disk, a pipe, a port) or
// "\??\" (the system's own directory of devices), with "/" or "\" for
// each separator; none where the name has none of them.
std::optional<std::string_view> SystemPrefix(std::string_view name);

// The full path of a name as the system resolves it (GetFullPathNameW: the
// current directory put in front, "." and ".." taken away, trailing dots
// and blanks dropped); empty when it cannot.
std::wstring FullPath(const std::wstring& wide);

}  // namespace tamor
