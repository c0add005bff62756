// The file that tamor-messages writes its map to: a path the user names on
// the command line (no game directory file), made anew and written whole.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tamor {

// Writes `bytes` to `path`, a path in this system's own notation. Without
// `replace` the file must not exist yet: it is created exclusively, so an
// existing file or a symbolic link of that name is left alone. With
// `replace` an existing regular file is emptied and written; a symbolic
// link is still not followed, and nothing but a regular file is written.
// On Windows a device name (NUL, CON, COM1) is never opened, and a replaced
// file is written anew beside the old one and renamed over it.
// Gives why when the file could not be written; a file this call created
// is removed again then.
struct MapFileFailure {
  std::string reason;   // as the system says it, or what the file is instead
  bool exists = false;  // the file was there and `replace` was not given
};
std::optional<MapFileFailure> WriteMapFile(const std::string& path, std::string_view bytes,
                                           bool replace);

}  // namespace tamor
