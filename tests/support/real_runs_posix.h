// What the tests of the real tamor on a POSIX system read back: the entries
// of a game directory after a run, and the screen line the posts follow.
#pragma once

#include <filesystem>
#include <map>
#include <string>

namespace tamor::testing {

// A directory's entries by name.
using Files = std::map<std::string, std::string>;

// Every entry of a directory: a regular file's bytes, "<link>", "<fifo>",
// "<device>" or "<dir>".
Files DirectoryEntries(const std::filesystem::path& dir);

// The screen and log line of a run just before its posts.
inline const std::string kProcessing = " Processing messages in MESS/MESSPNT.EXT";

}  // namespace tamor::testing
