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
  const std::string usage =
      "Usage: tamor-messages [--race N] [--json] GAMEDIR...\n"
      "       tamor-messages --preview [--race N] [--json]\n"
      "                      [--map FILE.svg [--force]] GAMEDIR\n"
      "       tamor-messages --remove-last-run [--apply] [--json] GAMEDIR\n";
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string err;
  };
  const Case cases[] = {
      {{"game"}, 0, ""},
      {{"--race", "1", "game"}, 0, ""},
      {{"game", "--race=11"}, 0, ""},
      {{"--", "--race"}, 0, ""},  // the directory "--RACE\"
      {{"--", "-h"}, 0, ""},      // the directory "-H\"
      {{"--race"}, 2, "tamor-messages: --race needs a race number from 1 to 11\n" + usage},
      {{"--race", "0", "game"},
       2,
       "tamor-messages: --race needs a race number from 1 to 11, not \"0\"\n" + usage},
      {{"--race", "12", "game"},
       2,
       "tamor-messages: --race needs a race number from 1 to 11, not \"12\"\n" + usage},
      {{"--race", "-1", "game"},
       2,
       "tamor-messages: --race needs a race number from 1 to 11, not \"-1\"\n" + usage},
      {{"--race", "3x", "game"},
       2,
       "tamor-messages: --race needs a race number from 1 to 11, not \"3x\"\n" + usage},
      {{"--race", "1/", "game"},
       2,  // no digit that would count as 9
       "tamor-messages: --race needs a race number from 1 to 11, not \"1/\"\n" + usage},
      {{"--race", ":", "game"},
       2,  // no digit that would count as 10
       "tamor-messages: --race needs a race number from 1 to 11, not \":\"\n" + usage},
      {{"--race", "x3", "game"},
       2,
       "tamor-messages: --race needs a race number from 1 to 11, not \"x3\"\n" + usage},
      {{"--race=", "game"},
       2,
       "tamor-messages: --race needs a race number from 1 to 11, not \"\"\n" + usage},
      {{"--race=65539", "game"},
       2,
       "tamor-messages: --race needs a race number from 1 to 11, not \"65539\"\n" + usage},
      {{}, 2, "tamor-messages: no game directory given\n" + usage},
      {{"--race", "3"}, 2, "tamor-messages: no game directory given\n" + usage},
      {{"game", "--race", "2", "game", "--json"}, 0, ""},  // several games, a line each
      {{"--preview", "game", "7"},
       2,
       "tamor-messages: --preview takes one game directory, not 2 (quote a name with blanks)\n" +
           usage},
      {{"--preview", "--map", "m.svg", "game", "game", "game"},
       2,
       "tamor-messages: --preview takes one game directory, not 3 (quote a name with blanks)\n" +
           usage},
      {{"--remove-last-run", "game", "game"},
       2,
       "tamor-messages: --remove-last-run takes one game directory, not 2 (quote a name with "
       "blanks)\n" +
           usage},
      {{"--remove-last-run", "--apply", "game", "game"},
       2,
       "tamor-messages: --remove-last-run takes one game directory, not 2 (quote a name with "
       "blanks)\n" +
           usage},
      {{"-r", "3", "tm"}, 2, "tamor-messages: unknown option -r\n" + usage},
      {{"--list", "game"}, 2, "tamor-messages: unknown option --list\n" + usage},
      {{"--json", "game"}, 0, ""},
      {{"--map", "m.svg", "game"}, 2, "tamor-messages: --map goes with --preview\n" + usage},
      {{"--preview", "game", "--map"}, 2, "tamor-messages: --map needs a file name\n" + usage},
      {{"--preview", "--map=", "game"}, 2, "tamor-messages: --map needs a file name\n" + usage},
      {{"--preview", "--force", "game"}, 2, "tamor-messages: --force goes with --map\n" + usage},
  };
  for (const Case& c : cases) {
    FakeDisk disk;
    for (const char* dir : {"GAME\\", "--RACE\\", "-H\\"}) {
      disk.files[std::string(dir) + "MESSPNT.EXT"].bytes = Int16Bytes(0);
      disk.files[std::string(dir) + "MESS.EXT"].bytes = "";
    }
    const Result r = Inspect(disk, c.args);
    std::string label;
    for (const std::string& a : c.args) label += a + " ";
    EXPECT_EQ(r.status, c.status) << label;
    EXPECT_EQ(r.err, c.err) << label;
    if (c.status == 2) {
      EXPECT_EQ(r.out, "") << label;
    }
  }

  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"-h"}, {"--help"}, {"game", "--help"}, {"--race", "4", "-h"}}) {
    FakeDisk disk;
    const Result help = Inspect(disk, args);
    EXPECT_EQ(help.status, 0) << args[0];
    EXPECT_TRUE(help.out.starts_with(usage)) << help.out;
    EXPECT_TRUE(help.out.find("--preview") != std::string::npos);
    EXPECT_TRUE(help.out.ends_with(tamor::kReportProblemsText)) << help.out;
    EXPECT_EQ(help.err, "");
    EXPECT_TRUE(disk.calls.empty());
  }
  FakeDisk disk;
  const Result version = Inspect(disk, {"--version"});
  EXPECT_EQ(version.out,
            "tamor-messages (TAMOR) 2.1b\n"
            "Public domain: anyone may use, copy, change and give it away.\n"
            "There is NO WARRANTY, to the extent permitted by law.\n");
  EXPECT_EQ(version.status, 0);
}

}  // namespace
}  // namespace tamor::tamor_messages
