// The system's code page for names, as far as the run's notation needs it:
// where a character of a name ends. Windows names are bytes of the ANSI code
// page, where a double-byte code page (932, 936, 949, 950) gives a
// character of two bytes whose second byte may be "\" or a letter; a POSIX
// system's names are bytes, a character each.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tamor {

// Whether `c` is the first byte of a double-byte character in the
// system's code page (never on a POSIX system).
bool IsLeadByte(char c);

// The bytes of the character that starts at `bytes[at]` (`at` inside
// `bytes`): 2 for the lead byte of a double-byte character with its second
// byte, else 1.
std::size_t CharacterLength(std::string_view bytes, std::size_t at);

// "a" to "z" in capitals where each is a character of its own; the second
// byte of a double-byte character stays as it is.
void CapitaliseLetters(std::string& bytes);

// Whether the last character is "\" (a "\" that ends a double-byte
// character is none).
bool EndsInSeparator(std::string_view bytes);

// The separator of a path's components on this system: "/", or "\" on
// Windows.
extern const char kPathSeparator;

// A directory as the operator typed it (blanks around it trimmed, as the
// run trims them), made the prefix of the names of its files for a report
// of its own: followed by this system's separator ("/" on a POSIX system,
// "\" on Windows) unless it ends in a separator already ("S1/" stays "S1/",
// never "S1/\"); an empty name is the separator alone, the root the run
// would work in.
std::string DirectoryAsGiven(std::string_view typed);

// A name's characters in UTF-8, where the system's names are of a code
// page (Windows: the ANSI code page); none on a POSIX system, whose names
// are bytes, or where the bytes are no text of the code page.
std::optional<std::string> NameInUtf8(std::string_view bytes);

}  // namespace tamor
