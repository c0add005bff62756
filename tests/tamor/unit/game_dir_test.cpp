// GameDir from the command line.
#include "run/game_dir.h"

#include <gtest/gtest.h>

#include <string>

namespace tamor {
namespace {

TEST(FormGameDir, UpperCaseTrimmedAndClosedByOneBackslash) {
  struct Case {
    std::string command_line, game_dir;
  };
  const Case cases[] = {
      {"c:\\vgap\\game1", "C:\\VGAP\\GAME1\\"},
      {"   C:\\VGAP\\GAME1\\   ", "C:\\VGAP\\GAME1\\"},  // no second backslash
      {"", "\\"},
      {"     ", "\\"},
      {"C:", "C:\\"},
      {"GAME 7", "GAME 7\\"},  // the inner blank stays
      {"game  7 ", "GAME  7\\"},
      {"\tgame\t", "\tGAME\t\\"},  // a tab is no blank: kept at both ends
      {"  \tgame \t ", "\tGAME \t\\"},
      {"game\\\\", "GAME\\\\"},
      {"dir/sub", "DIR/SUB\\"},                              // "/" is an ordinary character
      {"`az{@AZ[", "`AZ{@AZ[\\"},                            // only a to z change
      {"\xe4\xf6\xfc\xe1-\xff", "\xe4\xf6\xfc\xe1-\xff\\"},  // codes above 127 unchanged
      {std::string("a\0b", 3), std::string("A\0B\\", 4)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FormGameDir(c.command_line).bytes(), c.game_dir) << '"' << c.command_line << '"';
  }
}

}  // namespace
}  // namespace tamor
