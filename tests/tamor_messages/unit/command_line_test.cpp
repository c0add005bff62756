// tamor-messages' command line, on an in-memory disk; on every system.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "ground/run_error.h"
#include "ground/version.h"
#include "sightings/sighting_table.h"
#include "support/fake_disk.h"
#include "support/host_records.h"
#include "support/run_harness.h"
#include "support/tamor_messages_expected.h"
#include "support/temp_files.h"
#include "tamor_messages/preview.h"
#include "tamor_messages/preview_disk.h"
#include "tamor_messages/queue_check.h"
#include "tamor_messages/queue_command.h"

namespace tamor::tamor_messages {
namespace {

namespace fs = std::filesystem;
using tamor::testing::FakeDisk;
using tamor::testing::FaultOn;
using tamor::testing::FixedClock;
using tamor::testing::Int16Bytes;
using tamor::testing::MessagePointer;
using namespace tamor::testing::tamor_messages;

// ---- The command line.

TEST(TamorMessages, CommandLine) {
  // Only the opening of the help text is fixed here. It is compared as a prefix further down, so
  // the explanations after it can change freely, but a new option or a different line break in the
  // usage has to be repeated here.
  const std::string usage =
      "Usage: tamor-messages [--race N] [--json] GAMEDIR...\n"
      "       tamor-messages --preview [--race N] [--json]\n"
      "                      [--map FILE.svg [--force]] GAMEDIR\n"
      "       tamor-messages --remove-last-run [--apply] [--only-run] [--json] GAMEDIR\n";
  // What follows every problem of the command line, as GNU tools say it.
  const std::string try_help = "Try 'tamor-messages --help' for more information.\n";
  // The arguments are those after the program's name. The expected stderr is the whole text and
  // not a part of it, so a second diagnostic or a missing hint line also fails the case.
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string err;
  };
  // The race numbers probe both limits (1 and 11 pass, 0 and 12 do not) and the ways a loose
  // parser goes wrong. "/" is the character just before "0", so unchecked digits would read "1/"
  // as 10 - 1 = 9, and ":" just after "9" as 10, both in range. 65539 is 65536 + 3 and would pass
  // as 3 if cut to 16 bits. "--r" fits two options and is refused, while "--ra" fits one. "-hr"
  // must fail on its second letter although the first asks for help.
  const Case cases[] = {
      {{"game"}, 0, ""},
      {{"--race", "1", "game"}, 0, ""},
      {{"game", "--race=11"}, 0, ""},
      {{"--", "--race"}, 0, ""},  // the directory "--RACE\"
      {{"--", "-h"}, 0, ""},      // the directory "-H\"
      {{"--race"}, 2, "tamor-messages: option '--race' requires an argument\n" + try_help},
      {{"--race", "0", "game"},
       2,
       "tamor-messages: --race needs a race number from 1 to 11, not \"0\"\n" + try_help},
      {{"--race", "12", "game"},
       2,
       "tamor-messages: --race needs a race number from 1 to 11, not \"12\"\n" + try_help},
      {{"--race", "-1", "game"},
       2,
       "tamor-messages: --race needs a race number from 1 to 11, not \"-1\"\n" + try_help},
      {{"--race", "3x", "game"},
       2,
       "tamor-messages: --race needs a race number from 1 to 11, not \"3x\"\n" + try_help},
      {{"--race", "1/", "game"},
       2,  // no digit that would count as 9
       "tamor-messages: --race needs a race number from 1 to 11, not \"1/\"\n" + try_help},
      {{"--race", ":", "game"},
       2,  // no digit that would count as 10
       "tamor-messages: --race needs a race number from 1 to 11, not \":\"\n" + try_help},
      {{"--race", "x3", "game"},
       2,
       "tamor-messages: --race needs a race number from 1 to 11, not \"x3\"\n" + try_help},
      {{"--race=", "game"},
       2,
       "tamor-messages: --race needs a race number from 1 to 11, not \"\"\n" + try_help},
      {{"--race=65539", "game"},
       2,
       "tamor-messages: --race needs a race number from 1 to 11, not \"65539\"\n" + try_help},
      {{}, 2, "tamor-messages: no game directory given\n" + try_help},
      {{"--race", "3"}, 2, "tamor-messages: no game directory given\n" + try_help},
      {{"game", "--race", "2", "game", "--json"}, 0, ""},  // several games, a line each
      {{"--preview", "game", "7"},
       2,
       "tamor-messages: --preview takes one game directory, not 2 (quote a name with blanks)\n" +
           try_help},
      {{"--preview", "--map", "m.svg", "game", "game", "game"},
       2,
       "tamor-messages: --preview takes one game directory, not 3 (quote a name with blanks)\n" +
           try_help},
      {{"--remove-last-run", "game", "game"},
       2,
       "tamor-messages: --remove-last-run takes one game directory, not 2 (quote a name with "
       "blanks)\n" +
           try_help},
      {{"--remove-last-run", "--apply", "game", "game"},
       2,
       "tamor-messages: --remove-last-run takes one game directory, not 2 (quote a name with "
       "blanks)\n" +
           try_help},
      {{"-r", "3", "tm"}, 2, "tamor-messages: invalid option -- 'r'\n" + try_help},
      {{"-hr", "tm"}, 2, "tamor-messages: invalid option -- 'r'\n" + try_help},
      {{"--list", "game"}, 2, "tamor-messages: unrecognized option '--list'\n" + try_help},
      {{"--list=1", "game"}, 2, "tamor-messages: unrecognized option '--list=1'\n" + try_help},
      {{"--rac3", "game"}, 2, "tamor-messages: unrecognized option '--rac3'\n" + try_help},
      {{"--json=yes", "game"},
       2,
       "tamor-messages: option '--json' doesn't allow an argument\n" + try_help},
      {{"--help=me"}, 2, "tamor-messages: option '--help' doesn't allow an argument\n" + try_help},
      {{"--r", "3", "game"},
       2,
       "tamor-messages: option '--r' is ambiguous; possibilities: '--remove-last-run' "
       "'--race'\n" +
           try_help},
      // Any unambiguous abbreviation, as GNU tools take it.
      {{"--ra", "3", "game"}, 0, ""},
      {{"--rac=3", "game"}, 0, ""},
      {{"--js", "--rem", "game"}, 1, ""},  // nothing queued: nothing removed
      {{"--pre", "--ma", "m.svg", "--fo"},
       2,
       "tamor-messages: no game directory given\n" + try_help},
      {{"-"}, 0, ""},  // a lone "-" is no option: the directory "-\"
      {{"--json", "game"}, 0, ""},
      {{"--map", "m.svg", "game"}, 2, "tamor-messages: --map goes with --preview\n" + try_help},
      {{"--preview", "game", "--map"},
       2,
       "tamor-messages: option '--map' requires an argument\n" + try_help},
      {{"--preview", "--map=", "game"}, 2, "tamor-messages: --map needs a file name\n" + try_help},
      {{"--preview", "--force", "game"}, 2, "tamor-messages: --force goes with --map\n" + try_help},
  };
  // A fresh disk for each case keeps a command that changes the queue, such as the removal, from
  // reaching the next one.
  for (const Case& c : cases) {
    FakeDisk disk;
    // These are the upper-case forms of the directories named in the cases "game", "-- --race" and
    // "-- -h". The lone "-" has no files prepared and is still expected to end with 0, so a
    // directory without a queue is no error for the listing.
    for (const char* dir : {"GAME\\", "--RACE\\", "-H\\"}) {
      // A count of 0 beside an empty text file is a queue with nothing in it. It gives the check
      // nothing to find, so a status other than 0 comes from the command line, or from a removal
      // that has nothing to remove.
      disk.files[std::string(dir) + "MESSPNT.EXT"].bytes = Int16Bytes(0);
      disk.files[std::string(dir) + "MESS.EXT"].bytes = "";
    }
    const Result r = Inspect(disk, c.args);
    // The joined arguments tell which case failed, as all cases share the same expectations.
    std::string label;
    for (const std::string& a : c.args) label += a + " ";
    EXPECT_EQ(r.status, c.status) << label;
    EXPECT_EQ(r.err, c.err) << label;
    // A command line that is refused must leave stdout empty, so that a caller who reads the
    // output, as JSON for instance, does not get half an answer.
    if (c.status == 2) {
      EXPECT_EQ(r.out, "") << label;
    }
  }

  // Help needs no game directory, and it is given wherever it stands: alone, after a directory, or
  // after another option with its value.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"-h"}, {"--help"}, {"game", "--help"}, {"--race", "4", "-h"}}) {
    FakeDisk disk;
    const Result help = Inspect(disk, args);
    EXPECT_EQ(help.status, 0) << args[0];
    EXPECT_TRUE(help.out.starts_with(usage)) << help.out;
    EXPECT_TRUE(help.out.find("--preview") != std::string::npos);
    EXPECT_TRUE(help.out.ends_with(tamor::kReportProblemsText)) << help.out;
    EXPECT_EQ(help.err, "");
    // Help is answered before any access to the disk, even when a game directory is named.
    EXPECT_TRUE(disk.calls.empty());
  }
  FakeDisk disk;
  const Result version = Inspect(disk, {"--version"});
  // Unlike the help, the version text is compared whole, with the number written out, so a new
  // version number has to be entered here as well.
  EXPECT_EQ(version.out,
            "tamor-messages (TAMOR) 2.1b\n"
            "Public domain: anyone may use, copy, change and give it away.\n"
            "There is NO WARRANTY, to the extent permitted by law.\n");
  EXPECT_EQ(version.status, 0);
}

}  // namespace
}  // namespace tamor::tamor_messages
