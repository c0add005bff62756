// The program's arguments as a POSIX system hands them over: without the
// program's name, and none at all when the system gives not even the name
// (argc 0, which a kernel that fills in an empty name never shows a child).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/command_line.h"

namespace tamor {
namespace {

TEST(CommandLine, ArgumentsWithoutTheProgramsName) {
  char name[] = "tamor", first[] = "game", second[] = "dir";
  char* none[] = {nullptr};
  EXPECT_EQ(ProgramArguments(0, none), std::vector<std::string>{});
  char* only_name[] = {name, nullptr};
  EXPECT_EQ(ProgramArguments(1, only_name), std::vector<std::string>{});
  char* two[] = {name, first, second, nullptr};
  EXPECT_EQ(ProgramArguments(3, two), (std::vector<std::string>{"game", "dir"}));
}

}  // namespace
}  // namespace tamor
