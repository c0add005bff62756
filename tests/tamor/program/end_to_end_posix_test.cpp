// The real program in temporary directories: screen, log, exit status.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <ctime>
#include <set>
#include <string>
#include <vector>

#include "support/host_records.h"
#include "support/process.h"
#include "support/run_harness.h"
#include "support/sample_game.h"
#include "support/temp_files.h"

namespace tamor::testing {
namespace {

const std::string kMissingConfig =
    " Jump Gate configuration does not exist,\n no reasons to run TAMOR\n";

std::set<std::string> Entries(const std::string& dir) {
  std::set<std::string> names;
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) return names;
  while (dirent* e = readdir(d)) {
    const std::string name = e->d_name;
    if (name != "." && name != "..") names.insert(name);
  }
  closedir(d);
  return names;
}

// ASSERT_EQ needs a function returning void, and on failure it leaves this helper, not the test
// that called it.
void MakeDir(const std::string& path) { ASSERT_EQ(mkdir(path.c_str(), 0755), 0) << path; }

// " MM-DD-YYYY - HH:MM:SS"
bool IsDateLine(const std::string& line) {
  // A 9 stands for any digit and every other character for itself; equal lengths, checked next,
  // keep both indexes in range.
  const std::string pattern = " 99-99-9999 - 99:99:99";
  if (line.size() != pattern.size()) return false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const bool digit = line[i] >= '0' && line[i] <= '9';
    if (pattern[i] == '9' ? !digit : line[i] != pattern[i]) return false;
  }
  return true;
}

// The local time a date line " MM-DD-YYYY - HH:MM:SS" names; -1 when it names none.
std::time_t LocalTimeOf(const std::string& line) {
  if (!IsDateLine(line)) return -1;
  auto field = [&](std::size_t at, std::size_t width) { return std::stoi(line.substr(at, width)); };
  std::tm local{};
  local.tm_mon = field(1, 2) - 1;
  local.tm_mday = field(4, 2);
  local.tm_year = field(7, 4) - 1900;
  local.tm_hour = field(14, 2);  // 24 just before midnight, as the seconds are rounded
  local.tm_min = field(17, 2);
  local.tm_sec = field(20, 2);
  // -1 leaves it to mktime to decide whether daylight saving applies; a fixed 0 would put summer
  // times an hour off in zones that have it.
  local.tm_isdst = -1;
  // mktime carries an excess into the next unit instead of refusing it, so a minute of 75 has to
  // be stopped here. Hour 24 passes: mktime makes 24:00:00 the midnight that starts the next day.
  if (local.tm_mon > 11 || local.tm_mday < 1 || local.tm_mday > 31 || local.tm_hour > 24 ||
      local.tm_min > 59 || local.tm_sec > 59) {
    return -1;
  }
  return std::mktime(&local);
}

// The time a date line names read as UTC; -1 when it names none.
std::time_t AsUtc(const std::string& line) {
  if (!IsDateLine(line)) return -1;
  auto field = [&](std::size_t at, std::size_t width) { return std::stoi(line.substr(at, width)); };
  std::tm fields{};
  fields.tm_mon = field(1, 2) - 1;
  fields.tm_mday = field(4, 2);
  fields.tm_year = field(7, 4) - 1900;
  fields.tm_hour = field(14, 2);
  fields.tm_min = field(17, 2);
  fields.tm_sec = field(20, 2);
  // timegm takes the fields as UTC whatever zone the test process is in, and also carries an hour
  // of 24 into the next day.
  return timegm(&fields);
}

// The date line of a run log: the line after the banner.
std::string DateLine(const std::string& log) {
  const std::string banner = LogBanner();
  // Neither marker in angle brackets has the form of a date line, so a caller's IsDateLine check
  // fails and prints which part was absent.
  if (log.compare(0, banner.size(), banner) != 0) return "<no banner>";
  const std::size_t end = log.find("\r\n", banner.size());
  if (end == std::string::npos) return "<no date line>";
  return log.substr(banner.size(), end - banner.size());
}

class EndToEnd : public ::testing::Test {
 protected:
  // `diagnostic`: the one line a fatal ending writes on standard error.
  ProcessResult Run(const std::vector<std::string>& args, const std::string& diagnostic = "") {
    ProcessResult result = RunProgram(TAMOR_BINARY, args, work.path());
    EXPECT_FALSE(result.timed_out) << "the run did not end within its limit";
    // Without a `diagnostic` the run must leave standard error empty. Both checks are EXPECT, so
    // the result still reaches the caller.
    EXPECT_EQ(result.err, diagnostic) << "standard error";
    return result;
  }
  std::string At(const std::string& relative) { return work.path() + "/" + relative; }

  TempDir work;
};

TEST_F(EndToEnd, BannerBytesOfScreenAndLog) {
  MakeDir(At("game"));
  const std::time_t before = std::time(nullptr);
  const ProcessResult run = Run({"game"});
  const std::time_t after = std::time(nullptr);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, ScreenBanner() + " \n" + kMissingConfig + " \n" + Dashes() + "\n");

  EXPECT_EQ(Entries(At("game")), (std::set<std::string>{"tamor.log"}));
  const std::string log = ReadFile(At("game/tamor.log"));
  const std::string banner = LogBanner();
  // 24 is the date line's 22 characters and its CR LF; a longer log leaves text after them to
  // compare.
  ASSERT_GT(log.size(), banner.size() + 24);
  EXPECT_EQ(log.substr(0, banner.size()), banner);
  const std::size_t date_end = log.find("\r\n", banner.size());
  const std::string date_line = log.substr(banner.size(), date_end - banner.size());
  EXPECT_TRUE(IsDateLine(date_line)) << date_line;
  // The local date and time of the run, its seconds rounded to the nearest.
  const std::time_t logged = LocalTimeOf(date_line);
  // std::time drops the fraction while the log rounds: a run at 10.6 seconds logs 11 when `after`
  // is still 10. Rounding cannot fall below `before`: 10.4 logs 10.
  EXPECT_GE(logged, before) << date_line;
  EXPECT_LE(logged, after + 1) << date_line;
  EXPECT_EQ(log.substr(date_end),
            "\r\n \r\n Jump Gate configuration does not exist,\r\n no reasons to run TAMOR\r\n");
}

TEST_F(EndToEnd, DateLineIsTheTimeOfTheRunsZone) {
  // Zones of a fixed offset from UTC, east and west, neither a whole hour:
  // the date line is the local time there, whatever the machine's own zone.
  struct Zone {
    // The offset in TZ is what local time needs to reach UTC, so its sign is the reverse of the
    // name's: -05:30 is 5 hours 30 minutes east, 19,800 seconds.
    const char* tz;
    int east_seconds;
  };
  for (const Zone zone :
       {Zone{"<+0530>-05:30", 5 * 3600 + 30 * 60}, Zone{"<-0945>+09:45", -(9 * 3600 + 45 * 60)}}) {
    SCOPED_TRACE(zone.tz);
    // A directory for each zone keeps the former zone's log from being read as this one's.
    TempDir fresh;
    ASSERT_EQ(mkdir((fresh.path() + "/game").c_str(), 0755), 0);
    ProcessOptions options;
    options.environment = {std::string("TZ=") + zone.tz};
    const std::time_t before = std::time(nullptr);
    const ProcessResult run = RunProgram(TAMOR_BINARY, {"game"}, fresh.path(), options);
    const std::time_t after = std::time(nullptr);
    ASSERT_FALSE(run.timed_out) << "the run did not end within its limit";
    EXPECT_EQ(run.status, 0);
    const std::string date_line = DateLine(ReadFile(fresh.path() + "/game/tamor.log"));
    ASSERT_TRUE(IsDateLine(date_line)) << date_line;
    // The seconds are rounded to the nearest: up to one second past the run.
    const std::time_t logged = AsUtc(date_line) - zone.east_seconds;
    EXPECT_GE(logged, before) << date_line;
    EXPECT_LE(logged, after + 1) << date_line;
  }
}

TEST_F(EndToEnd, MissingDirectoryGivesOnlyTheFatalLine76) {
  // The missing directory named as the operator typed it.
  for (const char* typed : {"nosuchdir", "NoSuchDir", "game/NOSUCHDIR"}) {
    SCOPED_TRACE(typed);
    const ProcessResult run = Run({typed}, std::string("tamor: ") + typed +
                                               ": open the game directory: "
                                               "No such file or directory (error 76)\n");
    EXPECT_EQ(run.out, FatalScreen(76));
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(Entries(work.path()).empty());
  }
}

TEST_F(EndToEnd, AQueueTheRunCannotPostToIsNamedByItsPath) {
  // A full index, and one whose Count is negative: the diagnostic names the
  // file as the system has it, as every other diagnostic does.
  struct Case {
    std::int16_t count;
    const char* diagnostic;
  };
  const Case cases[] = {
      {4096, "tamor: gfull/messpnt.ext: post: Count is 4,096 or more (error 6)\n"},
      {-1, "tamor: gfull/messpnt.ext: post: Count is negative (error 63)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    TempDir fresh;
    MakeDir(fresh.path() + "/gfull");
    for (const auto& [name, bytes] : SampleGameFiles()) {
      WriteFile(fresh.path() + "/gfull/" + name, bytes);
    }
    // The texts must not be empty: beside an empty mess.ext the index counts as stale and is made
    // anew, and its Count would not matter.
    WriteFile(fresh.path() + "/gfull/mess.ext", "queued");
    // The index is the 2-byte Count alone. At 8 bytes an entry, 4,096 entries would need 32,768
    // more, so the Count by itself must bring the refusal.
    WriteFile(fresh.path() + "/gfull/messpnt.ext", Int16Bytes(c.count));
    const ProcessResult run = RunProgram(TAMOR_BINARY, {"gfull"}, fresh.path());
    EXPECT_FALSE(run.timed_out);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, c.diagnostic);
  }
}

TEST_F(EndToEnd, DirectoryNamedTamorLogGives75) {
  MakeDir(At("game"));
  MakeDir(At("game/TAMOR.LOG"));
  // No configuration is put in the game, yet the ending is the log's: the log is created before a
  // missing configuration can end the run.
  const ProcessResult run =
      Run({"game"}, "tamor: game/TAMOR.LOG: create: Is a directory (error 75)\n");
  EXPECT_EQ(run.out, FatalScreen(75));
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(Entries(At("game")), (std::set<std::string>{"TAMOR.LOG"}));
  EXPECT_TRUE(Entries(At("game/TAMOR.LOG")).empty());
}

TEST_F(EndToEnd, DriveLetterGives68) {
  struct Case {
    const char* arg;
    const char* game_dir;  // as the diagnostic names it
  };
  for (const auto& [arg, game_dir] : {Case{"C:\\VGAP\\GAME1", "C:\\VGAP\\GAME1\\"},
                                      Case{"c:", "C:\\"}, Case{"C:GAME", "C:GAME\\"}}) {
    const ProcessResult run = Run({arg}, "tamor: " + std::string(game_dir) +
                                             ": a drive letter names no drive here (error 68)\n");
    EXPECT_EQ(run.out, FatalScreen(68)) << arg;
    EXPECT_EQ(run.status, 1) << arg;
  }
  // A colon and a backslash are ordinary name characters on POSIX, so a run that took the argument
  // as a plain name could leave an entry here.
  EXPECT_TRUE(Entries(work.path()).empty());
}

// The new log keeps the old one's spelling: it is the same file made anew.
TEST_F(EndToEnd, OldLogIsReplaced) {
  for (const char* old_name : {"tamor.log", "TAMOR.LOG", "Tamor.Log"}) {
    TempDir fresh;
    const std::string game = fresh.path() + "/game";
    MakeDir(game);
    // The old log is long so that one overwritten in place without being cut would still hold some
    // of the 5,000 filler bytes, which the searches below look for.
    WriteFile(game + "/" + old_name, "OLD LOG " + std::string(5000, '\x7f') + "\r\n");
    const ProcessResult run = RunProgram(TAMOR_BINARY, {"game"}, fresh.path());
    EXPECT_FALSE(run.timed_out) << "the run did not end within its limit";
    EXPECT_EQ(run.status, 0) << old_name;
    EXPECT_EQ(run.err, "");
    // One entry exactly: a log made under another spelling beside the old one would show as a
    // second.
    ASSERT_EQ(Entries(game), (std::set<std::string>{old_name})) << old_name;
    const std::string log = ReadFile(game + "/" + old_name);
    EXPECT_EQ(log.substr(0, 2), "\r\n");
    EXPECT_EQ(log.find("OLD LOG"), std::string::npos) << old_name;
    EXPECT_EQ(log.find('\x7f'), std::string::npos) << old_name;
  }
}

TEST_F(EndToEnd, LowerCaseDirectoryAndHostFilesFoundThroughCapitals) {
  MakeDir(At("game7"));
  for (const auto& [name, bytes] : SampleGameFiles()) WriteFile(At("game7/" + name), bytes);
  const ProcessResult run = Run({"game7"});
  EXPECT_EQ(run.status, 0);
  const std::string after_banner = run.out.substr(ScreenBanner().size());
  // Compared up to the Logging line; the directory and files appear in capitals though they are
  // lower case on the disk.
  EXPECT_EQ(after_banner.substr(0, after_banner.find(" Logging")),
            " \n Digesting GAME7\\UFO.HST\n Digesting GAME7\\SHIPXY.HST\n"
            " Figuring out visibility; range considered 81LY\n");
  EXPECT_NE(run.out.find(" Logging table in GAME7\\TAMOR.LOG\n"), std::string::npos);
  EXPECT_EQ(Entries(At("game7")), (std::set<std::string>{"jgconfig.hst", "ufo.hst", "shipxy.hst",
                                                         "tamor.log", "mess.ext", "messpnt.ext"}));
  for (const auto& [name, bytes] : SampleGameFiles()) {
    EXPECT_EQ(ReadFile(At("game7/" + name)), bytes) << name << " is only read";
  }
  const std::string log = ReadFile(At("game7/tamor.log"));
  // The line ends on both sides pin the whole line, so 4 cannot match 40.
  EXPECT_NE(log.find("\r\n Total jump gate evaluated: 4\r\n"), std::string::npos);
  EXPECT_NE(log.find("\r\n Total ships evaluated: 7\r\n"), std::string::npos);
}

TEST_F(EndToEnd, ArgumentsJoinedBySingleBlanks) {
  MakeDir(At("game 7"));
  // The configuration is all that is put there; the set of names checked below shows that the run
  // makes ufo.hst, shipxy.hst and the message files itself.
  WriteFile(At("game 7/jgconfig.hst"), ConfigRecord(90));
  const std::string expected_digesting = "\n Digesting GAME 7\\UFO.HST\n";
  const ProcessResult split = Run({"GAME", "7"});
  EXPECT_EQ(split.status, 0);
  EXPECT_NE(split.out.find(expected_digesting), std::string::npos) << split.out;
  // Read before the second run, which replaces the log.
  const std::string first_log = ReadFile(At("game 7/tamor.log"));

  const ProcessResult whole = Run({"game 7"});
  EXPECT_EQ(whole.status, 0);
  EXPECT_EQ(whole.out, split.out);
  EXPECT_EQ(Entries(At("game 7")), (std::set<std::string>{"jgconfig.hst", "ufo.hst", "shipxy.hst",
                                                          "tamor.log", "mess.ext", "messpnt.ext"}));
  EXPECT_EQ(Entries(work.path()), (std::set<std::string>{"game 7"}));
  // The two date lines may differ but have one fixed width, so the sizes are compared and not the
  // bytes.
  EXPECT_EQ(first_log.size(), ReadFile(At("game 7/tamor.log")).size());
}

}  // namespace
}  // namespace tamor::testing
