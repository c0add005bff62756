#include "run/game_dir.h"

#include <string>

#include "ground/run_error.h"
#include "platform/code_page.h"

namespace tamor {

namespace {

std::string_view AfterLeadingBlanks(std::string_view line) {
  std::size_t start = 0;
  while (start < line.size() && line[start] == ' ') ++start;
  return line.substr(start);
}

}  // namespace

std::string TypedGameDir(std::string_view command_line) {
  std::string_view rest = AfterLeadingBlanks(command_line);
  while (!rest.empty() && rest.back() == ' ') rest.remove_suffix(1);
  std::string dir(rest);
  if (!EndsInSeparator(dir)) dir += '\\';
  return dir;
}

Text FormGameDir(std::string_view command_line) {
  // The rest of the line is a text, and has the limit of every text.
  if (AfterLeadingBlanks(command_line).size() > Text::kMaxLength) {
    throw RunError(err::kIllegalFunctionCall);
  }
  std::string dir = TypedGameDir(command_line);
  CapitaliseLetters(dir);
  return Text(dir);
}

}  // namespace tamor
