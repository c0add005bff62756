#include "run/game_dir.h"

#include <string>

namespace tamor {

std::string TypedGameDir(std::string_view command_line) {
  std::size_t start = 0;
  while (start < command_line.size() && command_line[start] == ' ') ++start;
  std::size_t end = command_line.size();
  while (end > start && command_line[end - 1] == ' ') --end;
  std::string dir(command_line.substr(start, end - start));
  if (dir.empty() || dir.back() != '\\') dir += '\\';
  return dir;
}

Text FormGameDir(std::string_view command_line) {
  std::size_t start = 0;
  while (start < command_line.size() && command_line[start] == ' ') ++start;
  std::string upper(command_line.substr(start));
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  Text dir = TrimRight(Text(upper));
  if (dir.empty() || dir[dir.size() - 1] != '\\') dir += "\\";
  return dir;
}

}  // namespace tamor
