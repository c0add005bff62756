// The real binary on game directories that other programs share or that a
// hostile user prepared: runs at the same time, special files, closed
// standard streams, links, spellings, read-only files. Every run has a time
// limit: a run that would wait forever fails its test instead of hanging it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/fanotify.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "ground/ascii_case.h"
#include "support/host_records.h"
#include "support/pointer_file.h"
#include "support/process.h"
#include "support/real_runs_posix.h"
#include "support/run_harness.h"
#include "support/sample_game.h"
#include "support/temp_files.h"

namespace tamor::testing {
namespace {

namespace fs = std::filesystem;

ProcessResult Tamor(const std::string& cwd, const std::string& game,
                    const ProcessOptions& options = {}) {
  ProcessResult run = RunProgram(TAMOR_BINARY, {game}, cwd, options);
  EXPECT_FALSE(run.timed_out) << "the run did not end";
  return run;
}

std::set<std::string> Names(const std::string& dir) {
  std::set<std::string> names;
  for (const auto& [name, bytes] : DirectoryEntries(dir)) names.insert(name);
  return names;
}

// The log with its date line (the 8th) masked.
std::vector<std::string> MaskedLogLines(const std::string& log) {
  std::vector<std::string> lines = SplitLines(log, "\r\n");
  if (lines.size() > 7) lines[7] = "<date line>";
  return lines;
}

// A run of the game on its own: what every run below is compared with.
struct Single {
  ProcessResult run;
  Files after;
};

Single SingleRun(const Files& game) {
  TempDir work;
  Populate(work.path() + "/game", game);
  Single single;
  single.run = Tamor(work.path(), "game");
  single.after = DirectoryEntries(work.path() + "/game");
  EXPECT_EQ(single.run.status, 0) << single.run.out;
  EXPECT_EQ(single.run.err, "");
  return single;
}

std::string ScreenThrough(const std::string& screen, const std::string& last_line) {
  const std::size_t at = screen.find(last_line + "\n");
  EXPECT_NE(at, std::string::npos) << last_line;
  return screen.substr(0, at + last_line.size() + 1);
}

std::string FatalAfter(const std::string& screen, const std::string& last_line, int number) {
  return ScreenThrough(screen, last_line) + FatalScreen(number);
}

// A run on a changed game against the single run on the unchanged one: the
// same complete run where `last_line` is empty, else the fatal ending with
// `error` after that line; and the diagnostic line on standard error.
void ExpectEnding(const ProcessResult& run, const Single& single, const char* last_line, int error,
                  const char* diagnostic) {
  EXPECT_EQ(run.err, diagnostic);
  if (*last_line == '\0') {
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, single.run.out);
  } else {
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, FatalAfter(single.run.out, last_line, error));
  }
}

TEST(OneRunAtATime, ASecondRunWaitsUntilTheFirstEndsThenRunsNormally) {
  const Files game = QueuedGame();
  const Single single = SingleRun(game);
  TempDir work;
  const std::string dir = work.path() + "/game";
  Populate(dir, game);

  HeldLock lock(dir);
  ASSERT_EQ(lock.error(), 0);
  std::atomic<bool> ended{false};
  ProcessResult second;
  std::thread runner([&] {
    second = Tamor(work.path(), "game");
    ended = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  EXPECT_FALSE(ended) << "the second run did not wait";
  EXPECT_EQ(DirectoryEntries(dir), game) << "a waiting run touches nothing";
  lock.Release();
  runner.join();

  EXPECT_EQ(second.status, 0);
  EXPECT_EQ(second.out, single.run.out);
  EXPECT_EQ(second.err, "");
  const Files after = DirectoryEntries(dir);
  EXPECT_EQ(after.at("mess.ext"), single.after.at("mess.ext"));
  EXPECT_EQ(after.at("messpnt.ext"), single.after.at("messpnt.ext"));
  EXPECT_EQ(MaskedLogLines(after.at("tamor.log")), MaskedLogLines(single.after.at("tamor.log")));
}

// The same wait, standard error a terminal: the operator is told once why
// nothing happens yet; the run is as before.
TEST(OneRunAtATime, AWaitIsToldOnceToATerminal) {
  const Files game = QueuedGame();
  TempDir work;
  const std::string dir = work.path() + "/game";
  Populate(dir, game);
  HeldLock lock(dir);
  ASSERT_EQ(lock.error(), 0);
  const int terminal = ::posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(terminal, 0);
  ASSERT_EQ(::grantpt(terminal), 0);
  ASSERT_EQ(::unlockpt(terminal), 0);
  const std::string side = ::ptsname(terminal);
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int tty = ::open(side.c_str(), O_RDWR | O_NOCTTY);
    const int null = ::open("/dev/null", O_RDWR);
    if (tty < 0 || null < 0 || ::chdir(work.path().c_str()) != 0) ::_exit(126);
    ::dup2(null, STDIN_FILENO);
    ::dup2(null, STDOUT_FILENO);
    ::dup2(tty, STDERR_FILENO);
    ::execl(TAMOR_BINARY, "tamor", "game", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ASSERT_GT(pid, 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(1600));
  lock.Release();
  bool timed_out = false;
  const int status = WaitForChild(
      pid, std::chrono::steady_clock::now() + std::chrono::seconds(kDefaultTimeoutSeconds),
      &timed_out);
  std::string told;
  pollfd ready{terminal, POLLIN, 0};
  char buf[256];
  while (::poll(&ready, 1, 100) > 0 && (ready.revents & POLLIN) != 0) {
    const ssize_t got = ::read(terminal, buf, sizeof buf);
    if (got <= 0) break;
    told.append(buf, static_cast<std::size_t>(got));
  }
  ::close(terminal);
  EXPECT_FALSE(timed_out);
  EXPECT_EQ(status, 0);
  // The terminal ends the line in CR LF.
  EXPECT_EQ(told, "tamor: waiting for the game directory's lock\r\n");
}

TEST(OneRunAtATime, EightRunsStartedTogetherEachPostAWholeContiguousBlock) {
  const Files game = QueuedGame();
  const Single single = SingleRun(game);
  const std::string& old_mess = game.at("mess.ext");
  const std::string& old_pointers = game.at("messpnt.ext");
  const auto queued = static_cast<std::size_t>(ParsePointerFile(old_pointers).count);
  // One run's texts and entries.
  const std::string run_texts = single.after.at("mess.ext").substr(old_mess.size());
  const PointerFile alone = ParsePointerFile(single.after.at("messpnt.ext"));
  const std::size_t per_run = static_cast<std::size_t>(alone.count) - queued;
  ASSERT_GT(per_run, 0u);

  constexpr int kRuns = 8;
  constexpr int kRounds = 3;
  for (int round = 0; round < kRounds; ++round) {
    TempDir work;
    const std::string dir = work.path() + "/game";
    Populate(dir, game);
    std::vector<ProcessResult> runs(kRuns);
    std::vector<std::thread> threads;
    const auto start = std::chrono::steady_clock::now();
    for (int r = 0; r < kRuns; ++r) {
      threads.emplace_back(
          [&, r] { runs[static_cast<std::size_t>(r)] = Tamor(work.path(), "game"); });
    }
    for (std::thread& t : threads) t.join();
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - start);
    std::cout << "[ together ] round " << round + 1 << ": " << kRuns << " runs in " << took.count()
              << " ms\n";

    for (const ProcessResult& run : runs) {
      EXPECT_EQ(run.status, 0);
      EXPECT_EQ(run.out, single.run.out);
      EXPECT_EQ(run.err, "");
    }
    const Files after = DirectoryEntries(dir);
    const std::string& mess = after.at("mess.ext");
    const std::string& pointers = after.at("messpnt.ext");
    const PointerFile got = ParsePointerFile(pointers);
    ASSERT_EQ(static_cast<std::size_t>(got.count), queued + kRuns * per_run) << "round " << round;
    ASSERT_EQ(pointers.size(), 2 + 8 * (queued + kRuns * per_run));
    ASSERT_EQ(mess.size(), old_mess.size() + kRuns * run_texts.size());
    EXPECT_EQ(mess.substr(0, old_mess.size()), old_mess);
    EXPECT_EQ(pointers.substr(2, 8 * queued), old_pointers.substr(2));
    for (int b = 0; b < kRuns; ++b) {
      const std::size_t text_at = old_mess.size() + b * run_texts.size();
      EXPECT_EQ(mess.substr(text_at, run_texts.size()), run_texts) << "block " << b;
      for (std::size_t k = 0; k < per_run; ++k) {
        const PointerEntry& entry = got.entries[queued + b * per_run + k];
        const PointerEntry& one = alone.entries[queued + k];
        EXPECT_EQ(entry.recipient, one.recipient) << "block " << b << " entry " << k;
        EXPECT_EQ(static_cast<std::size_t>(entry.position),
                  static_cast<std::size_t>(one.position) + b * run_texts.size())
            << "block " << b << " entry " << k;
        EXPECT_EQ(entry.length, one.length) << "block " << b << " entry " << k;
      }
    }
    EXPECT_EQ(MaskedLogLines(after.at("tamor.log")), MaskedLogLines(single.after.at("tamor.log")))
        << "the log is one run's, whole";
  }
}

// A file of the game replaced by something that is not a regular file.
struct SpecialCase {
  const char* label;
  const char* file;
  const char* link_to;    // a symbolic link to this; nullptr: a FIFO or a device
  const char* last_line;  // the screen line before the ending
  int error;              // 0: the missing-configuration ending
  const char* diagnostic;
  // A character device of these numbers in place of a FIFO (made by root).
  bool device = false;
  unsigned major = 0, minor = 0;
};

void PrintTo(const SpecialCase& c, std::ostream* os) { *os << c.label; }

class SpecialFile : public ::testing::TestWithParam<SpecialCase> {};

TEST_P(SpecialFile, EndsWithoutWaitingOrReading) {
  const SpecialCase& c = GetParam();
  const Files game = QueuedGame();
  const Single single = SingleRun(game);
  TempDir work;
  const std::string dir = work.path() + "/game";
  Populate(dir, game);
  const std::string path = dir + "/" + c.file;
  fs::remove(path);
  if (c.link_to != nullptr) {
    fs::create_symlink(c.link_to, path);
  } else if (c.device) {
    if (::mknod(path.c_str(), S_IFCHR | 0666, makedev(c.major, c.minor)) != 0) {
      GTEST_SKIP() << "mknod: " << std::strerror(errno) << " (a device node needs root)";
    }
  } else {
    ASSERT_EQ(::mkfifo(path.c_str(), 0666), 0);
  }

  const ProcessResult run = Tamor(work.path(), "game");
  if (c.error == 0) {
    // The banner and " ", then the missing-configuration ending.
    const std::vector<std::string> clean = SplitLines(single.run.out, "\n");
    std::string want;
    for (std::size_t i = 0; i < 8; ++i) want += clean.at(i) + "\n";
    want +=
        " Jump Gate configuration does not exist,\n no reasons to run TAMOR\n \n" + Dashes() + "\n";
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, want);
  } else {
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, FatalAfter(single.run.out, c.last_line, c.error));
  }
  EXPECT_EQ(run.err, c.diagnostic);
  Files want = game;
  want[c.file] = c.link_to != nullptr ? "<link>" : c.device ? "<device>" : "<fifo>";
  Files after = DirectoryEntries(dir);
  after.erase("tamor.log");
  want.erase("tamor.log");
  EXPECT_EQ(after, want);
  for (const char* host : {"jgconfig.hst", "ufo.hst", "shipxy.hst"}) {
    if (std::string(host) != c.file) {
      EXPECT_EQ(after.at(host), game.at(host)) << host;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    NotARegularFile, SpecialFile,
    ::testing::Values(
        SpecialCase{"config_fifo", "jgconfig.hst", nullptr, "", 0, ""},
        SpecialCase{"ufo_fifo", "ufo.hst", nullptr, " Digesting GAME\\UFO.HST", 75,
                    "tamor: game/ufo.hst: open for reading: not a regular file (error 75)\n"},
        SpecialCase{"ufo_zero", "ufo.hst", "/dev/zero", " Digesting GAME\\UFO.HST", 75,
                    "tamor: game/ufo.hst: open for reading: not a regular file (error 75)\n"},
        // A device whose open fails (no driver has its numbers), and one
        // that opens: both refused as they are.
        SpecialCase{"ufo_device_without_driver", "ufo.hst", nullptr, " Digesting GAME\\UFO.HST", 75,
                    "tamor: game/ufo.hst: open for reading: not a regular file (error 75)\n", true,
                    0, 0},
        SpecialCase{"ufo_null_device", "ufo.hst", nullptr, " Digesting GAME\\UFO.HST", 75,
                    "tamor: game/ufo.hst: open for reading: not a regular file (error 75)\n", true,
                    1, 3},
        SpecialCase{"ships_zero", "shipxy.hst", "/dev/zero", " Digesting GAME\\SHIPXY.HST", 75,
                    "tamor: game/shipxy.hst: open for reading: not a regular file (error 75)\n"},
        SpecialCase{"pointers_fifo", "messpnt.ext", nullptr,
                    " Processing messages in MESS/MESSPNT.EXT", 75,
                    "tamor: game/messpnt.ext: open for writing: not a regular file (error 75)\n"}),
    [](const ::testing::TestParamInfo<SpecialCase>& param) {
      return std::string(param.param.label);
    });

TEST(ClosedStandardStreams, TheLogAndThePostsAreThoseOfANormalRun) {
  const Files game = QueuedGame();
  const Single single = SingleRun(game);
  TempDir work;
  const std::string dir = work.path() + "/game";
  Populate(dir, game);
  ProcessOptions closed;
  closed.close_stdout = true;
  const ProcessResult run = Tamor(work.path(), "game", closed);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "");
  const Files after = DirectoryEntries(dir);
  EXPECT_EQ(MaskedLogLines(after.at("tamor.log")), MaskedLogLines(single.after.at("tamor.log")));
  EXPECT_EQ(after.at("tamor.log").size(), single.after.at("tamor.log").size());
  EXPECT_EQ(after.at("mess.ext"), single.after.at("mess.ext"));
  EXPECT_EQ(after.at("messpnt.ext"), single.after.at("messpnt.ext"));
}

// The queued game (its texts empty where asked) as "game" in `work`, with
// `file` replaced by a link made by `make_link(outside, name in the game)`
// to a file "outside" beside it that holds the file's bytes (where
// `outside_exists`), and the single run of the game as it was.
struct LinkedGame {
  Single single;
  std::string dir, outside, outside_bytes;
};

LinkedGame GameWithLink(const TempDir& work, const char* file, bool empty_texts,
                        bool outside_exists,
                        void (*make_link)(const fs::path& outside, const fs::path& link)) {
  Files game = QueuedGame();
  if (empty_texts) game["mess.ext"] = "";
  LinkedGame linked{SingleRun(game), work.path() + "/game", work.path() + "/outside",
                    game.at(file)};
  Populate(linked.dir, game);
  if (outside_exists) WriteFile(linked.outside, linked.outside_bytes);
  fs::remove(linked.dir + "/" + file);
  make_link(linked.outside, linked.dir + "/" + file);
  return linked;
}

// A file of the game that is a symbolic link to a file outside it.
struct LinkCase {
  const char* label;
  const char* file;
  bool dangling;          // the link's target does not exist
  bool empty_texts;       // MESS.EXT is empty at the start
  const char* last_line;  // "" for a complete run
  int error;
  const char* diagnostic;
};

void PrintTo(const LinkCase& c, std::ostream* os) { *os << c.label; }

class LinkInPlace : public ::testing::TestWithParam<LinkCase> {};

TEST_P(LinkInPlace, NothingIsWrittenCreatedOrDeletedThroughIt) {
  const LinkCase& c = GetParam();
  TempDir work;
  const LinkedGame linked = GameWithLink(
      work, c.file, c.empty_texts, !c.dangling,
      [](const fs::path& target, const fs::path& link) { fs::create_symlink(target, link); });
  const Single& single = linked.single;
  const std::string& dir = linked.dir;
  const std::string& target = linked.outside;
  const std::string& target_bytes = linked.outside_bytes;

  const ProcessResult run = Tamor(work.path(), "game");
  ExpectEnding(run, single, c.last_line, c.error, c.diagnostic);
  if (c.dangling) {
    EXPECT_FALSE(fs::exists(fs::symlink_status(target))) << "the link's target was created";
  } else {
    EXPECT_EQ(ReadFile(target), target_bytes) << "the link's target changed";
  }
  const Files after = DirectoryEntries(dir);
  if (std::string(c.file) == "tamor.log") {
    EXPECT_EQ(MaskedLogLines(after.at("tamor.log")), MaskedLogLines(single.after.at("tamor.log")))
        << "the link is replaced by the new log";
  } else {
    EXPECT_EQ(after.at(c.file), "<link>");
    EXPECT_EQ(fs::read_symlink(dir + "/" + c.file), target);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Links, LinkInPlace,
    ::testing::Values(
        LinkCase{"texts", "mess.ext", false, false, " Processing messages in MESS/MESSPNT.EXT", 75,
                 "tamor: game/mess.ext: open for writing: a symbolic link (error 75)\n"},
        LinkCase{"pointers", "messpnt.ext", false, false,
                 " Processing messages in MESS/MESSPNT.EXT", 75,
                 "tamor: game/messpnt.ext: open for writing: a symbolic link (error 75)\n"},
        LinkCase{"stale_pointers", "messpnt.ext", false, true,
                 " Processing messages in MESS/MESSPNT.EXT", 75,
                 "tamor: game/messpnt.ext: open for writing: a symbolic link (error 75)\n"},
        LinkCase{"host_file_read", "ufo.hst", false, false, "", 0, ""},
        LinkCase{"host_file_dangling", "ufo.hst", true, false, " Digesting GAME\\UFO.HST", 75,
                 "tamor: game/ufo.hst: open for writing: a symbolic link (error 75)\n"},
        LinkCase{"ships_dangling", "shipxy.hst", true, false, " Digesting GAME\\SHIPXY.HST", 75,
                 "tamor: game/shipxy.hst: open for writing: a symbolic link (error 75)\n"},
        LinkCase{"run_log", "tamor.log", false, false, "", 0, ""}),
    [](const ::testing::TestParamInfo<LinkCase>& param) { return std::string(param.param.label); });

// A file of the game that is a second name (a hard link) of a file outside it.
struct HardLinkCase {
  const char* label;
  const char* file;
  bool empty_texts;       // MESS.EXT is empty at the start
  const char* last_line;  // "" for a complete run
  const char* diagnostic;
};

void PrintTo(const HardLinkCase& c, std::ostream* os) { *os << c.label; }

class HardLinkInPlace : public ::testing::TestWithParam<HardLinkCase> {};

TEST_P(HardLinkInPlace, NothingIsWrittenThroughIt) {
  const HardLinkCase& c = GetParam();
  TempDir work;
  const LinkedGame linked = GameWithLink(
      work, c.file, c.empty_texts, true,
      [](const fs::path& outside, const fs::path& link) { fs::create_hard_link(outside, link); });
  const Single& single = linked.single;
  const std::string& dir = linked.dir;
  const std::string& outside = linked.outside;
  const std::string& outside_bytes = linked.outside_bytes;

  const ProcessResult run = Tamor(work.path(), "game");
  ExpectEnding(run, single, c.last_line, 75, c.diagnostic);
  EXPECT_EQ(ReadFile(outside), outside_bytes) << "the file outside the game changed";
  const Files after = DirectoryEntries(dir);
  if (*c.last_line == '\0') {
    // Made anew under the name: the other name keeps the old file.
    EXPECT_EQ(fs::hard_link_count(outside), 1u);
    for (const char* name : {"mess.ext", "messpnt.ext"}) {
      EXPECT_EQ(after.at(name), single.after.at(name)) << name;
    }
    EXPECT_EQ(MaskedLogLines(after.at("tamor.log")), MaskedLogLines(single.after.at("tamor.log")));
  } else {
    EXPECT_EQ(fs::hard_link_count(outside), 2u);
    EXPECT_EQ(after.at(c.file), outside_bytes);
  }
}

INSTANTIATE_TEST_SUITE_P(
    HardLinks, HardLinkInPlace,
    ::testing::Values(
        HardLinkCase{"texts", "mess.ext", false, " Processing messages in MESS/MESSPNT.EXT",
                     "tamor: game/mess.ext: open for writing: a file with more than one link "
                     "(error 75)\n"},
        HardLinkCase{"pointers", "messpnt.ext", false, " Processing messages in MESS/MESSPNT.EXT",
                     "tamor: game/messpnt.ext: open for writing: a file with more than one link "
                     "(error 75)\n"},
        // A stale index is deleted (its name only) and made anew; the run log
        // is made anew in place of its name.
        HardLinkCase{"stale_pointers", "messpnt.ext", true, "", ""},
        HardLinkCase{"run_log", "tamor.log", false, "", ""}),
    [](const ::testing::TestParamInfo<HardLinkCase>& param) {
      return std::string(param.param.label);
    });

// Gives `file` a second name `link` while another process opens it for the
// `nth` time: that open is held (a fanotify permission event) until the link
// is there, so that only a look at the opened descriptor can see it.
class LinkDuringOpen {
 public:
  LinkDuringOpen(const std::string& file, int nth, std::string link)
      : file_(file), nth_(nth), link_(std::move(link)) {
    fan_ = ::fanotify_init(FAN_CLASS_CONTENT | FAN_CLOEXEC, O_RDONLY);
    if (fan_ < 0) return;
    if (::fanotify_mark(fan_, FAN_MARK_ADD, FAN_OPEN_PERM, AT_FDCWD, file.c_str()) != 0) {
      ::close(fan_);
      fan_ = -1;
      return;
    }
    thread_ = std::thread([this] { Answer(); });
  }
  ~LinkDuringOpen() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (fan_ >= 0) ::close(fan_);
  }
  bool watching() const { return fan_ >= 0; }
  int opens() const { return opens_; }

 private:
  void Answer() {
    alignas(fanotify_event_metadata) char events[4096];
    while (!stop_) {
      pollfd p{fan_, POLLIN, 0};
      if (::poll(&p, 1, 20) <= 0) continue;
      ssize_t got = ::read(fan_, events, sizeof events);
      auto* m = reinterpret_cast<fanotify_event_metadata*>(events);
      for (; FAN_EVENT_OK(m, got); m = FAN_EVENT_NEXT(m, got)) {
        if (m->fd < 0) continue;
        if (m->pid != ::getpid() && ++opens_ == nth_) {
          EXPECT_EQ(::link(file_.c_str(), link_.c_str()), 0) << std::strerror(errno);
        }
        const fanotify_response allow{m->fd, FAN_ALLOW};
        EXPECT_EQ(::write(fan_, &allow, sizeof allow), static_cast<ssize_t>(sizeof allow));
        ::close(m->fd);
      }
    }
  }

  std::string file_;
  int nth_;
  std::string link_;
  int fan_ = -1;
  std::atomic<bool> stop_{false};
  std::atomic<int> opens_{0};
  std::thread thread_;
};

// A message file that gains a second name while the second post opens it:
// the first post stays whole, and nothing is written to the file after the
// other name appeared.
TEST(HardLink, MadeWhileAPostOpensTheFileIsRefusedOnTheOpenedFile) {
  const Files game = QueuedGame();
  const Single single = SingleRun(game);
  const auto queued = static_cast<std::size_t>(ParsePointerFile(game.at("messpnt.ext")).count);
  const PointerFile alone = ParsePointerFile(single.after.at("messpnt.ext"));
  ASSERT_GT(alone.entries.size(), queued + 1);
  const auto first = static_cast<std::size_t>(alone.entries[queued].length);
  const auto second = static_cast<std::size_t>(alone.entries[queued + 1].length);
  const std::string one_entry = Int16Bytes(static_cast<std::int16_t>(queued + 1)) +
                                single.after.at("messpnt.ext").substr(2, 8 * (queued + 1));
  for (const std::string file : {"mess.ext", "messpnt.ext"}) {
    SCOPED_TRACE(file);
    TempDir work;
    const std::string dir = work.path() + "/game";
    const std::string outside = work.path() + "/outside";
    Populate(dir, game);
    ProcessResult run;
    {
      LinkDuringOpen linker(dir + "/" + file, 2, outside);
      if (!linker.watching()) GTEST_SKIP() << "no fanotify permission events here";
      run = Tamor(work.path(), "game");
      EXPECT_GE(linker.opens(), 2);
    }
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, FatalAfter(single.run.out, kProcessing, 75));
    EXPECT_EQ(run.err, "tamor: game/" + file +
                           ": open for writing: a file with more than one link (error 75)\n");
    ASSERT_EQ(fs::hard_link_count(outside), 2u);
    const Files after = DirectoryEntries(dir);
    // The second post's text went in before its index was refused.
    const std::size_t texts =
        game.at("mess.ext").size() + first + (file == "mess.ext" ? 0 : second);
    EXPECT_EQ(after.at("mess.ext"), single.after.at("mess.ext").substr(0, texts));
    EXPECT_EQ(after.at("messpnt.ext"), one_entry);
  }
}

// A file of the message pair in a second spelling beside the queue: the run
// posts nothing, and names the spellings.
TEST(MessagePair, ASecondSpellingOfEitherFileStopsTheRunBeforeItsFirstPost) {
  struct Case {
    const char* label;
    Files extra;  // beside the queued game (mess.ext, messpnt.ext)
    const char* diagnostic;
  };
  const Case cases[] = {
      {"an empty MESS.EXT",
       {{"MESS.EXT", ""}},
       "tamor: game/MESS.EXT: post: more than one spelling: MESS.EXT, mess.ext (error 75)\n"},
      {"Mess.ext",
       {{"Mess.ext", std::string(30, 'x')}},
       "tamor: game/Mess.ext: post: more than one spelling: Mess.ext, mess.ext (error 75)\n"},
      {"MESSPNT.EXT",
       {{"MESSPNT.EXT", Int16Bytes(0)}},
       "tamor: game/MESSPNT.EXT: post: more than one spelling: MESSPNT.EXT, messpnt.ext "
       "(error 75)\n"},
      {"the pair again in capitals",
       {{"MESS.EXT", std::string(20, 'y')},
        {"MESSPNT.EXT", Int16Bytes(1) + MessagePointer(3, 1, 20)}},
       "tamor: game/MESS.EXT: post: more than one spelling: MESS.EXT, mess.ext (error 75)\n"},
  };
  const Single single = SingleRun(QueuedGame());
  for (const Case& c : cases) {
    Files game = QueuedGame();
    for (const auto& [name, bytes] : c.extra) game[name] = bytes;
    TempDir work;
    const std::string dir = work.path() + "/game";
    Populate(dir, game);
    const ProcessResult run = Tamor(work.path(), "game");
    EXPECT_EQ(run.status, 1) << c.label;
    EXPECT_EQ(run.out, FatalAfter(single.run.out, kProcessing, 75)) << c.label;
    EXPECT_EQ(run.err, c.diagnostic) << c.label;
    Files after = DirectoryEntries(dir);
    EXPECT_EQ(MaskedLogLines(after.at("tamor.log")),
              MaskedLogLines(single.after.at("tamor.log")
                                 .substr(0, single.after.at("tamor.log").find(kProcessing) +
                                                kProcessing.size() + 2)))
        << c.label;
    after.erase("tamor.log");
    game.erase("tamor.log");
    EXPECT_EQ(after, game) << c.label << ": a message file changed";
  }
}

// A UFO.HST of 64 GiB that holds nothing (a sparse file): its reading ends
// at the 2,147,483,647 bytes that a position counts, with error 6. Before,
// the run read all of it, for half a minute, holding the game's lock.
TEST(HugeHostFile, ASparseUfoHstEndsWithOverflowAtTheLimit) {
  TempDir work;
  const std::string dir = work.path() + "/game";
  Populate(dir, SampleGameFiles());
  const std::string ufo = dir + "/ufo.hst";
  fs::resize_file(ufo, std::uintmax_t{64} << 30);
  struct stat st;
  ASSERT_EQ(::stat(ufo.c_str(), &st), 0);
  if (st.st_blocks * 512 > (std::int64_t{1} << 30)) GTEST_SKIP() << "no sparse files here";
  const Single single = SingleRun(SampleGameFiles());

  ProcessOptions options;
  options.timeout_seconds = 20;  // a run that read the whole file took 32 s
  const ProcessResult run = Tamor(work.path(), "game", options);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, FatalAfter(single.run.out, " Digesting GAME\\UFO.HST", 6));
  EXPECT_EQ(run.err,
            "tamor: GAME\\UFO.HST: read: past 2,147,483,647 bytes, the most a position counts "
            "(error 6)\n");
  EXPECT_EQ(fs::file_size(ufo), std::uintmax_t{64} << 30);
}

// A special file in a game file's place, or behind a link there, is refused
// before it is opened: opening a device can act on it (a tape rewinds). A
// FIFO shows each open through inotify.
TEST(SpecialFile, IsRefusedWithoutBeingOpened) {
  struct Case {
    const char* label;
    const char* file;
    bool through_link;      // a symbolic link to a FIFO outside the game; else the FIFO in place
    const char* last_line;  // "": the missing-configuration ending
    const char* diagnostic;
  };
  const Case cases[] = {
      {"config", "jgconfig.hst", true, "", ""},
      {"gates", "ufo.hst", true, " Digesting GAME\\UFO.HST",
       "tamor: game/ufo.hst: open for reading: not a regular file (error 75)\n"},
      {"ships", "shipxy.hst", true, " Digesting GAME\\SHIPXY.HST",
       "tamor: game/shipxy.hst: open for reading: not a regular file (error 75)\n"},
      {"gates in place", "ufo.hst", false, " Digesting GAME\\UFO.HST",
       "tamor: game/ufo.hst: open for reading: not a regular file (error 75)\n"},
      {"texts in place", "mess.ext", false, kProcessing.c_str(),
       "tamor: game/mess.ext: open for reading: not a regular file (error 75)\n"},
      {"pointers in place", "messpnt.ext", false, kProcessing.c_str(),
       "tamor: game/messpnt.ext: open for writing: not a regular file (error 75)\n"},
  };
  const Files game = QueuedGame();
  const Single single = SingleRun(game);
  for (const Case& c : cases) {
    TempDir work;
    const std::string dir = work.path() + "/game";
    Populate(dir, game);
    const std::string path = dir + "/" + c.file;
    const std::string fifo = c.through_link ? work.path() + "/fifo" : path;
    fs::remove(path);
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0666), 0);
    if (c.through_link) fs::create_symlink(fifo, path);
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, fifo.c_str(), IN_OPEN), 0);

    const ProcessResult run = Tamor(work.path(), "game");
    alignas(inotify_event) char events[4096];
    const ssize_t got = ::read(watch, events, sizeof events);
    ::close(watch);
    EXPECT_LT(got, 0) << c.label << ": the run opened the FIFO";
    EXPECT_EQ(run.err, c.diagnostic) << c.label;
    if (*c.last_line == '\0') {
      EXPECT_EQ(run.status, 0) << c.label;
      EXPECT_NE(run.out.find(" Jump Gate configuration does not exist,\n"), std::string::npos);
    } else {
      EXPECT_EQ(run.status, 1) << c.label;
      EXPECT_EQ(run.out, FatalAfter(single.run.out, c.last_line, 75)) << c.label;
    }
  }
}

TEST(MessagePair, AGameKeptInCapitalsKeepsBothNamesInCapitals) {
  Files game;
  for (const auto& [name, bytes] : SampleGameFiles()) game[AsciiUpperCase(name)] = bytes;
  game["MESS.EXT"] = "";
  game["MESSPNT.EXT"] = Int16Bytes(2) + MessagePointer(1, 1, 4) + MessagePointer(2, 5, 4);
  game["TAMOR.LOG"] = "old\r\n";
  TempDir work;
  Populate(work.path() + "/GAME", game);
  const ProcessResult run = Tamor(work.path(), "game");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(Names(work.path() + "/GAME"),
            (std::set<std::string>{"JGCONFIG.HST", "UFO.HST", "SHIPXY.HST", "MESS.EXT",
                                   "MESSPNT.EXT", "TAMOR.LOG"}));
  const std::string pointers = ReadFile(work.path() + "/GAME/MESSPNT.EXT");
  const PointerFile index = ParsePointerFile(pointers);
  ASSERT_FALSE(index.entries.empty());
  EXPECT_EQ(index.entries[0].recipient, 1) << "the stale index started again";
  EXPECT_EQ(index.entries[0].position, 1);
}

TEST(GameDirectory, TheSpellingTypedComesFirst) {
  TempDir work;
  for (const char* spelling : {"game7", "GAME7", "Game7"})
    Populate(work.path() + "/" + spelling, SampleGameFiles());
  for (const char* typed : {"game7", "GAME7", "Game7"}) {
    const ProcessResult run = Tamor(work.path(), work.path() + "/" + typed);
    EXPECT_EQ(run.status, 0) << typed;
    EXPECT_NE(run.out.find(" Digesting "), std::string::npos);
    for (const char* spelling : {"game7", "GAME7", "Game7"}) {
      EXPECT_EQ(fs::exists(work.path() + "/" + spelling + "/tamor.log"),
                std::string(spelling) == typed)
          << "typed " << typed << ", " << spelling;
    }
    for (const char* spelling : {"game7", "GAME7", "Game7"})
      fs::remove(work.path() + "/" + spelling + "/tamor.log");
  }
}

// A file without any write permission bit: read-only as on DOS, for every
// user, root included.
struct ReadOnlyCase {
  const char* label;
  const char* file;
  bool empty_texts;
  const char* last_line;  // "": before the banner
  const char* diagnostic;
};

void PrintTo(const ReadOnlyCase& c, std::ostream* os) { *os << c.label; }

class ReadOnlyFile : public ::testing::TestWithParam<ReadOnlyCase> {};

TEST_P(ReadOnlyFile, IsNeitherDeletedNorEmptiedNorWritten) {
  const ReadOnlyCase& c = GetParam();
  Files game = QueuedGame();
  if (c.empty_texts) game["mess.ext"] = "";
  const Single single = SingleRun(game);
  TempDir work;
  const std::string dir = work.path() + "/game";
  Populate(dir, game);
  fs::permissions(dir + "/" + c.file,
                  fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);

  const ProcessResult run = Tamor(work.path(), "game");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, c.diagnostic);
  if (*c.last_line == '\0') {
    EXPECT_EQ(run.out, FatalScreen(75));
  } else {
    EXPECT_EQ(run.out, FatalAfter(single.run.out, c.last_line, 75));
  }
  EXPECT_EQ(ReadFile(dir + "/" + c.file), game.at(c.file));
}

INSTANTIATE_TEST_SUITE_P(
    DosReadOnly, ReadOnlyFile,
    ::testing::Values(
        ReadOnlyCase{"old_log", "tamor.log", false, "",
                     "tamor: game/tamor.log: create: a read-only file (error 75)\n"},
        ReadOnlyCase{"texts", "mess.ext", false, " Processing messages in MESS/MESSPNT.EXT",
                     "tamor: game/mess.ext: open for writing: a read-only file (error 75)\n"},
        ReadOnlyCase{"stale_pointers", "messpnt.ext", true,
                     " Processing messages in MESS/MESSPNT.EXT",
                     "tamor: game/messpnt.ext: open for writing: a read-only file (error 75)\n"}),
    [](const ::testing::TestParamInfo<ReadOnlyCase>& param) {
      return std::string(param.param.label);
    });

// The pointer file of a kind that a post refuses to write (a link, a file of
// more than one name, no regular file, a read-only file), beside the queued
// texts or beside an empty MESS.EXT, whose index is stale and made anew.
// Refused, the first post ends before its text: both files stay byte for
// byte as they were, and so does whatever the link leads to. A kind that
// the delete of a stale index takes away (a second name, a FIFO, a device)
// is made anew and the run completes.
enum class PointerKind { kSymbolicLink, kHardLink, kFifo, kDevice, kReadOnly, kDirectory };

struct RefusedPointerCase {
  const char* label;
  PointerKind kind;
  bool stale;              // MESS.EXT is empty: the index is made anew
  const char* diagnostic;  // "": the run completes
};

void PrintTo(const RefusedPointerCase& c, std::ostream* os) { *os << c.label; }

class PointerFileOfARefusedKind : public ::testing::TestWithParam<RefusedPointerCase> {};

TEST_P(PointerFileOfARefusedKind, EndsThePostBeforeItsTextOrIsMadeAnew) {
  const RefusedPointerCase& c = GetParam();
  Files game = QueuedGame();
  if (c.stale) game["mess.ext"] = "";
  const Single single = SingleRun(game);
  TempDir work;
  const std::string dir = work.path() + "/game";
  const std::string pointers = dir + "/messpnt.ext";
  const std::string outside = work.path() + "/outside";
  Populate(dir, game);
  WriteFile(outside, game.at("messpnt.ext"));
  switch (c.kind) {
    case PointerKind::kSymbolicLink:
      fs::remove(pointers);
      fs::create_symlink(outside, pointers);
      break;
    case PointerKind::kHardLink:
      fs::remove(pointers);
      fs::create_hard_link(outside, pointers);
      break;
    case PointerKind::kFifo:
      fs::remove(pointers);
      ASSERT_EQ(::mkfifo(pointers.c_str(), 0666), 0);
      break;
    case PointerKind::kDevice:
      fs::remove(pointers);
      if (::mknod(pointers.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) {
        GTEST_SKIP() << "mknod: " << std::strerror(errno) << " (a device node needs root)";
      }
      break;
    case PointerKind::kReadOnly:
      fs::permissions(pointers,
                      fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
      break;
    case PointerKind::kDirectory:
      fs::remove(pointers);
      fs::create_directory(pointers);
      break;
  }
  const Files before = DirectoryEntries(dir);

  const ProcessResult run = Tamor(work.path(), "game");
  const Files after = DirectoryEntries(dir);
  EXPECT_EQ(ReadFile(outside), game.at("messpnt.ext")) << "the file outside the game changed";
  if (*c.diagnostic == '\0') {
    ExpectEnding(run, single, "", 0, "");
    for (const char* name : {"mess.ext", "messpnt.ext"}) {
      EXPECT_EQ(after.at(name), single.after.at(name)) << name;
    }
    return;
  }
  ExpectEnding(run, single, kProcessing.c_str(), 75, c.diagnostic);
  EXPECT_EQ(after.at("mess.ext"), before.at("mess.ext")) << "the text was written";
  EXPECT_EQ(after.at("messpnt.ext"), before.at("messpnt.ext"));
  if (c.kind == PointerKind::kSymbolicLink) {
    EXPECT_EQ(fs::read_symlink(pointers), outside);
  }
}

INSTANTIATE_TEST_SUITE_P(
    BeforeTheText, PointerFileOfARefusedKind,
    ::testing::Values(
        RefusedPointerCase{"stale_symbolic_link", PointerKind::kSymbolicLink, true,
                           "tamor: game/messpnt.ext: open for writing: a symbolic link "
                           "(error 75)\n"},
        RefusedPointerCase{"stale_read_only", PointerKind::kReadOnly, true,
                           "tamor: game/messpnt.ext: open for writing: a read-only file "
                           "(error 75)\n"},
        RefusedPointerCase{"stale_directory", PointerKind::kDirectory, true,
                           "tamor: game/messpnt.ext: open for writing: a directory (error 75)\n"},
        RefusedPointerCase{"stale_hard_link", PointerKind::kHardLink, true, ""},
        RefusedPointerCase{"stale_fifo", PointerKind::kFifo, true, ""},
        RefusedPointerCase{"stale_device", PointerKind::kDevice, true, ""},
        RefusedPointerCase{"symbolic_link", PointerKind::kSymbolicLink, false,
                           "tamor: game/messpnt.ext: open for writing: a symbolic link "
                           "(error 75)\n"},
        RefusedPointerCase{"hard_link", PointerKind::kHardLink, false,
                           "tamor: game/messpnt.ext: open for writing: a file with more than one "
                           "link (error 75)\n"},
        RefusedPointerCase{"fifo", PointerKind::kFifo, false,
                           "tamor: game/messpnt.ext: open for writing: not a regular file "
                           "(error 75)\n"},
        RefusedPointerCase{"device", PointerKind::kDevice, false,
                           "tamor: game/messpnt.ext: open for writing: not a regular file "
                           "(error 75)\n"},
        RefusedPointerCase{"read_only", PointerKind::kReadOnly, false,
                           "tamor: game/messpnt.ext: open for writing: a read-only file "
                           "(error 75)\n"},
        RefusedPointerCase{"directory", PointerKind::kDirectory, false,
                           "tamor: game/messpnt.ext: open for writing: a directory (error 75)\n"}),
    [](const ::testing::TestParamInfo<RefusedPointerCase>& param) {
      return std::string(param.param.label);
    });

}  // namespace
}  // namespace tamor::testing
