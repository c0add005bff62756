// The map file of --preview --map on a POSIX system: what --force does to
// each kind of node of that name, and a map whose write fails partway.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "support/process.h"
#include "support/tamor_messages_expected.h"

namespace tamor::tamor_messages {
namespace {

namespace fs = std::filesystem;
using tamor::testing::kDefaultTimeoutSeconds;
using tamor::testing::ProcessResult;
using tamor::testing::ReadFile;
using tamor::testing::RunProgram;
using tamor::testing::TempDir;
using tamor::testing::WriteFile;
using tamor::testing::tamor_messages::CopySampleGame;

// Runs tamor-messages on a copy of the sample game in a scratch directory and checks what becomes
// of the map file that --map names. The fixture first makes one map and keeps its bytes as the
// reference; each test then puts a node, or nothing, at maps/run.svg, lists the directory, runs
// the program and lists it again. Comparing the two listings catches stray files and changed
// neighbours as well as the map itself. A timeout is recorded here without stopping the test, so
// callers still get the result to check.
ProcessResult RunLimited(const std::string& program, const std::vector<std::string>& args,
                         const fs::path& dir) {
  const ProcessResult r = RunProgram(program, args, dir.string());
  EXPECT_FALSE(r.timed_out) << "killed after " << kDefaultTimeoutSeconds << " s";
  return r;
}

// What the directory holds, by name: the kind of each entry, the bytes of
// each regular file and its number of links.
std::map<std::string, std::string> Listing(const fs::path& dir) {
  std::map<std::string, std::string> entries;
  for (const auto& e : fs::directory_iterator(dir)) {
    const std::string name = e.path().filename().string();
    struct stat st {};
    // lstat describes the entry itself, so a symbolic link is listed as a link and not as the file
    // it points to.
    if (lstat(e.path().c_str(), &st) != 0) {
      entries[name] = "?";
    } else if (S_ISREG(st.st_mode)) {
      // Only regular files are read: opening a FIFO that has no writer would block the test. The
      // link count tells a replaced file from one written in place.
      entries[name] = std::to_string(st.st_nlink) + " link(s): " + ReadFile(e.path().string());
    } else if (S_ISLNK(st.st_mode)) {
      entries[name] = "link to " + fs::read_symlink(e.path()).string();
    } else if (S_ISFIFO(st.st_mode)) {
      entries[name] = "fifo";
    } else if (S_ISCHR(st.st_mode)) {
      entries[name] = "character device";
    } else if (S_ISDIR(st.st_mode)) {
      entries[name] = "directory";
    } else {
      entries[name] = "other";
    }
  }
  return entries;
}

class MapOption : public ::testing::Test {
 protected:
  void SetUp() override {
    CopySampleGame(work() / "sample_game");
    fs::create_directory(work() / "maps");
    const ProcessResult made = RunLimited(
        TAMOR_MESSAGES_BINARY, {"--preview", "--map", "maps/first.svg", "sample_game"}, work());
    // A fatal failure here keeps the test body from running, so no test compares against an empty
    // svg_.
    ASSERT_EQ(made.status, 0) << made.err;
    svg_ = ReadFile((work() / "maps" / "first.svg").string());
    fs::remove(work() / "maps" / "first.svg");
  }
  fs::path work() const { return dir_.path(); }
  fs::path maps() const { return work() / "maps"; }
  // The extra options go before the game directory, which stays last. The map's path is relative
  // to work(), where the program runs.
  ProcessResult Map(const std::vector<std::string>& extra) const {
    std::vector<std::string> args = {"--preview", "--map", "maps/run.svg"};
    args.insert(args.end(), extra.begin(), extra.end());
    args.push_back("sample_game");
    return RunLimited(TAMOR_MESSAGES_BINARY, args, work());
  }

  TempDir dir_;
  // The bytes of a map written where no file stood before; a forced replacement must match them
  // exactly.
  std::string svg_;
};

TEST_F(MapOption, ForceReplacesARegularFileOnlyAndNeverWritesThroughAName) {
  struct Case {
    const char* what;
    // Makes the node "maps/run.svg"; false when the system cannot.
    bool (*make)(const fs::path& maps);
    std::string err;  // "": replaced
  };
  const std::string prefix = "tamor-messages: cannot write the map maps/run.svg: ";
  const Case cases[] = {
      {"a FIFO", [](const fs::path& m) { return mkfifo((m / "run.svg").c_str(), 0600) == 0; },
       prefix + "not a regular file\n"},
      {"a character device",
       [](const fs::path& m) {
         return mknod((m / "run.svg").c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0;
       },
       prefix + "not a regular file\n"},
      {"a directory", [](const fs::path& m) { return fs::create_directory(m / "run.svg"); },
       prefix + "a directory\n"},
      {"a symbolic link",
       [](const fs::path& m) {
         WriteFile((m / "target").string(), "keep");
         fs::create_symlink("target", m / "run.svg");
         return true;
       },
       prefix + "a symbolic link: not followed\n"},
      {"a file with a second link",
       [](const fs::path& m) {
         WriteFile((m / "elsewhere").string(), "keep");
         fs::create_hard_link(m / "elsewhere", m / "run.svg");
         return true;
       },
       ""},
  };
  for (const Case& c : cases) {
    fs::remove_all(maps());
    fs::create_directory(maps());
    // errno is read straight after make, before any other call can change it. It serves the mkfifo
    // and mknod cases; the fs:: calls throw on an error instead.
    if (!c.make(maps())) {
      // Only root may make a device.
      if (errno == EPERM && ::geteuid() != 0) continue;
      ADD_FAILURE() << c.what << ": cannot be made here (" << std::strerror(errno) << ")";
      continue;
    }
    const auto before = Listing(maps());
    const ProcessResult r = Map({"--force"});
    // A refusal must leave everything as it was, so for the symbolic link the file "target" must
    // still hold "keep".
    auto expected = before;
    if (c.err.empty()) {
      EXPECT_EQ(r.status, 0) << c.what << ": " << r.err;
      // The name holds the new map; the other link keeps the old bytes.
      expected["run.svg"] = "1 link(s): " + svg_;
      // Before the run both names show "2 link(s): keep". Writing in place would leave the count
      // at 2 and put the map under both names; a count of 1 on each shows that run.svg became a
      // new file.
      expected["elsewhere"] = "1 link(s): keep";
    } else {
      EXPECT_EQ(r.status, 2) << c.what;
    }
    EXPECT_EQ(r.err, c.err) << c.what;
    EXPECT_TRUE(Listing(maps()) == expected) << c.what << ": the directory changed otherwise";
  }
}

TEST_F(MapOption, AWriteThatFailsPartwayLeavesNoPartialFile) {
  // 8 blocks of 512 bytes are 4096 bytes, so a smaller map would fit and the write would not fail.
  ASSERT_GT(svg_.size(), 4096U);  // beyond the limit below
  for (const bool existing : {false, true}) {
    fs::remove_all(maps());
    fs::create_directory(maps());
    if (existing) WriteFile((maps() / "run.svg").string(), "mine");
    const auto before = Listing(maps());
    // Files of at most 8 blocks of 512 bytes: the map's write fails with
    // EFBIG, every time it is tried.
    std::vector<std::string> args = {"-c",
                                     "ulimit -f 8 && exec \"$0\" \"$@\"",
                                     TAMOR_MESSAGES_BINARY,
                                     "--preview",
                                     "--map",
                                     "maps/run.svg"};
    // Without --force an existing file is refused before the write that this test wants to fail.
    if (existing) args.push_back("--force");
    args.push_back("sample_game");
    // The shell takes the first operand after its command string as $0 and the rest as "$@"; exec
    // then keeps the limit and makes the status the program's own.
    const ProcessResult r = RunLimited("/bin/sh", args, work());
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_EQ(r.err, "tamor-messages: cannot write the map maps/run.svg: File too large\n");
    // The preview's report must still come out whole although the map could not be written.
    EXPECT_TRUE(r.out.ends_with("Ending: complete\n")) << r.out;
    // With no file before, the directory must end empty; with one, run.svg must still hold "mine".
    // A leftover temporary file would fail either case.
    EXPECT_TRUE(Listing(maps()) == before)
        << (existing ? "the old map changed" : "a partial map was left");
  }
}

}  // namespace
}  // namespace tamor::tamor_messages
