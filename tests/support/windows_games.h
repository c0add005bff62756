// Game directories on a Windows file system for the tests of the real
// programs there: native paths, wide-character names, and the screen's
// CR LF line ends.
#pragma once

#include <string>

#include "support/temp_files.h"

namespace tamor::testing {

// A path in the system's notation: backslashes only.
std::string Native(const std::string& path);

// Bytes in the ANSI code page as wide characters.
std::wstring Widen(const std::string& bytes);
// Wide characters in the ANSI code page, as the programs show them.
std::string InCodePage(const std::wstring& wide);
// Whether the ANSI code page shows every character of `wide` exactly.
bool CodePageShows(const std::wstring& wide);

// A game directory `name` in `work` with the sample game's files, in
// lower-case names; gives its path.
std::string MakeGame(const TempDir& work, const std::string& name = "game1");
// The same for a directory of any name (`dir`: its whole path, which may be
// beyond MAX_PATH).
void FillGame(const std::wstring& dir);

// Screen text as the tests write it, one LF per line, in the CR LF line ends
// of the Windows screen.
std::string CrLf(const std::string& lines);

// Every byte of a file of any name, or "<missing>".
std::string ReadWide(const std::wstring& path);
bool ExistsWide(const std::wstring& path);

}  // namespace tamor::testing
