// The file that tamor-messages writes its map to: a path the user names on
// the command line (no game directory file), made anew and written whole.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tamor {

// Writes `bytes` to `path`, a path in this system's own notation. Without
// `replace` the file must not exist yet: it is created exclusively, so an
// existing file or a symbolic link of that name is left alone. With
// `replace` an existing regular file is replaced, never written: the bytes
// go to a new file beside it, which is then renamed over it, so that other
// links to the old file keep their content; a symbolic link, a directory or
// any other node that is not a regular file is refused and left as it is.
// On Windows a device name (NUL, CON, COM1) is never opened, a name with a
// stream ("out.svg:x") is refused, and only a reparse point that stands for
// another name (a symbolic link, a junction) is refused as a link: a file
// of a synced folder is replaced as any file is.
// Gives why when the file could not be written; then no file of the bytes
// is left (a file this call created is removed again) and a file it was to
// replace is as it was.
// The files of the game directory, which a map never replaces nor becomes
// (the game directory changes only through a run): `paths`, those that
// are there in every spelling, as paths of this system (at least one, so
// that the directory is known); `names`, the names of all of them, in any
// case. A map path that is one of those files (the same file by its
// identity, whatever the spelling) or that names one of them in the game
// directory is refused before anything is made.
struct GameDirFiles {
  std::vector<std::string> paths;
  std::vector<std::string> names;
};
struct MapFileFailure {
  std::string reason;   // as the system says it, or what the file is instead
  bool exists = false;  // the file was there and `replace` was not given
};
// What WriteMapFile would refuse before it writes anything, as far as it
// can be told before the map is made: a name that is one of the game
// directory's files, and, without `replace`, a name that something is
// there under already (a file, a link, a directory, any node); on Windows
// also a device or a stream. None: the write may go ahead (and may still
// fail).
std::optional<MapFileFailure> MapFileRefusal(const std::string& path, bool replace,
                                             const GameDirFiles& game = {});

std::optional<MapFileFailure> WriteMapFile(const std::string& path, std::string_view bytes,
                                           bool replace, const GameDirFiles& game = {});

}  // namespace tamor
