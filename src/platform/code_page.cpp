/*
 * Steps through names by whole characters, so that the second byte of a pair is not taken for a
 * letter or a "\".
 */
#include "platform/code_page.h"

#include "ground/ascii_case.h"

namespace tamor {

std::size_t CharacterLength(std::string_view bytes, std::size_t at) {
  // A lead byte with nothing after it counts as 1, so a loop stepping by this length ends exactly
  // at the size.
  return IsLeadByte(bytes[at]) && at + 1 < bytes.size() ? 2 : 1;
}

void CapitaliseLetters(std::string& bytes) {
  for (std::size_t i = 0; i < bytes.size();) {
    const std::size_t length = CharacterLength(bytes, i);
    char& c = bytes[i];
    if (length == 1) c = AsciiUpper(c);
    i += length;
  }
}

bool EndsInSeparator(std::string_view bytes) {
  std::size_t last = bytes.size();
  for (std::size_t i = 0; i < bytes.size(); i += CharacterLength(bytes, i)) last = i;
  // If 0x83 0x5C is one character, `last` is 0 and 0 + 1 is not 2, so no separator.
  return last + 1 == bytes.size() && bytes[last] == '\\';
}

std::string DirectoryAsGiven(std::string_view typed) {
  while (!typed.empty() && typed.front() == ' ') typed.remove_prefix(1);
  while (!typed.empty() && typed.back() == ' ') typed.remove_suffix(1);
  std::string dir(typed);
  if (dir.empty() || (!EndsInSeparator(dir) && dir.back() != '/')) dir += kPathSeparator;
  return dir;
}

}  // namespace tamor
