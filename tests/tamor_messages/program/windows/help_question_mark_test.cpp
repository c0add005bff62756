// "/?", the help of a Windows program, for both programs: the text of
// --help, status 0; with anything beside it, it is no help.
#include <gtest/gtest.h>

#include <string>

#include "support/process.h"
#include "support/temp_files.h"

namespace tamor::testing {
namespace {

TEST(QuestionMarkHelp, BothProgramsShowTheirHelp) {
  TempDir work;
  for (const char* program : {TAMOR_BINARY, TAMOR_MESSAGES_BINARY}) {
    SCOPED_TRACE(program);
    const ProcessResult help = RunProgram(program, {"--help"}, work.path());
    const ProcessResult asked = RunProgram(program, {"/?"}, work.path());
    ASSERT_EQ(help.status, 0) << help.err;
    EXPECT_EQ(asked.status, 0) << asked.out << asked.err;
    EXPECT_EQ(asked.out, help.out);
    EXPECT_EQ(asked.err, "");
    // Typed as one piece, as cmd hands it over.
    ProcessOptions typed;
    typed.command_tail = L" /?";
    const ProcessResult tail = RunProgram(program, {}, work.path(), typed);
    EXPECT_EQ(tail.status, 0) << tail.out << tail.err;
    EXPECT_EQ(tail.out, help.out);
  }
  // Beside another argument "/?" is a name, which no file may have.
  const ProcessResult two = RunProgram(TAMOR_BINARY, {"/?", "x"}, work.path());
  EXPECT_EQ(two.status, 1) << two.out;
  EXPECT_NE(two.err.find("(error 64)"), std::string::npos) << two.err;
}

}  // namespace
}  // namespace tamor::testing
