// tamor-messages --remove-last-run with the real programs on a POSIX system:
// two runs then the removal; a run killed (SIGKILL) just before each of its
// writes to the message files, and a run that fails at each of its posts (a
// file size limit that MESS.EXT meets), each then the removal and a rerun;
// and the files the removal refuses to write.
#include <elf.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <sys/user.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/host_records.h"
#include "support/pointer_file.h"
#include "support/process.h"
#include "support/tamor_messages_expected.h"

namespace tamor::tamor_messages {
namespace {

namespace fs = std::filesystem;
using tamor::testing::Int16Bytes;
using tamor::testing::kDefaultTimeoutSeconds;
using tamor::testing::MessagePointer;
using tamor::testing::ParsePointerFile;
using tamor::testing::ProcessOptions;
using tamor::testing::ProcessResult;
using tamor::testing::ReadFile;
using tamor::testing::RunProgram;
using tamor::testing::WriteFile;
using namespace tamor::testing::tamor_messages;

// The sample game in <scratch>/game, with messages of another program
// already queued: 2,000 bytes of MESS.EXT, more than the run log ever holds.
fs::path MakeGame(const Scratch& scratch) {
  // Two foreign messages of 1,000 bytes each, so a run's own posts begin at entry 3 and at byte
  // offset 2000 of MESS.EXT. The entry numbers and size limits in the tests below rest on this.
  return CopyQueuedSampleGame(scratch.work() / "game", 1000, 1000);
}

// A limit of 0 means none: runs started without the argument are expected to write their files
// whole. A limit holds for whatever file the child writes, not for one chosen by name, so a caller
// must pick a value that the other files stay below.
ProcessResult RunIn(const Scratch& scratch, const std::string& program,
                    const std::vector<std::string>& args, unsigned long long file_size_limit = 0) {
  ProcessOptions options;
  options.file_size_limit = file_size_limit;
  return RunProgram(program, args, scratch.work().string(), options);
}

ProcessResult Remove(const Scratch& scratch, bool apply) {
  // --only-run: the mechanics of every removal, the only run's too; the
  // guard against taking the only run has tests of its own.
  std::vector<std::string> args{"--remove-last-run", "--only-run"};
  // Without the switch the program reports what it would do and writes nothing, which the tests
  // check with a snapshot.
  if (apply) args.push_back("--apply");
  args.push_back("game");
  return RunIn(scratch, TAMOR_MESSAGES_BINARY, args);
}

TEST(LastRunRemovalPosix, TwoRunsThenTheRemovalGiveTheFilesOfOneRunAndItsPreview) {
  Scratch scratch;
  const fs::path game = MakeGame(scratch);
  ASSERT_EQ(RunIn(scratch, TAMOR_BINARY, {"game"}).status, 0);
  // The bytes of both message files after one run are the reference: the removal has to bring the
  // doubled queue back to exactly these.
  const QueueBytes one_run = QueueOf(game);
  const ProcessResult preview_one = RunIn(scratch, TAMOR_MESSAGES_BINARY, {"--preview", "game"});
  ASSERT_EQ(preview_one.status, 0);
  // Two foreign entries and 26 of the first run make 28, so the next run's posts would be entries
  // 29 to 54. The removal must name the same range once the second run has posted.
  ASSERT_NE(preview_one.out.find("Messages the run would post: 26, as entries 29 to 54\n"),
            std::string::npos);
  ASSERT_EQ(RunIn(scratch, TAMOR_BINARY, {"game"}).status, 0);

  const auto doubled = Snapshot(scratch.work());
  const ProcessResult shown = Remove(scratch, false);
  EXPECT_EQ(shown.status, 0) << shown.out << shown.err;
  EXPECT_EQ(shown.err, "");
  EXPECT_NE(shown.out.find("\nTo be removed: entries 29 to 54\n"), std::string::npos);
  EXPECT_TRUE(Snapshot(scratch.work()) == doubled) << "the removal without --apply changed a file";

  const ProcessResult removed = Remove(scratch, true);
  EXPECT_EQ(removed.status, 0) << removed.out << removed.err;
  EXPECT_EQ(removed.err, "");
  EXPECT_TRUE(removed.out.ends_with("\n\nCheck: consistent\n")) << removed.out;
  EXPECT_EQ(QueueOf(game), one_run);
  const ProcessResult preview = RunIn(scratch, TAMOR_MESSAGES_BINARY, {"--preview", "game"});
  EXPECT_EQ(preview.status, 0);
  // Equal output shows that the program, too, sees the queue as it was after one run, with the
  // next posts again at entry 29.
  EXPECT_EQ(preview.out, preview_one.out);
}

// Takes the position of each post from a clean run, then repeats the run in a fresh directory with
// a file size limit at that position. Whatever the failed run left, a removal and an unlimited
// rerun must end in the clean run's bytes.
TEST(LastRunRemovalPosix, RunFailedAtEachPostThenRemovalThenRerunGiveOneCleanRun) {
  Scratch clean;
  const fs::path clean_game = MakeGame(clean);
  ASSERT_EQ(RunIn(clean, TAMOR_BINARY, {"game"}).status, 0);
  const QueueBytes one_run = QueueOf(clean_game);
  // The lowest limit used is 2000, where the first post's text begins. A longer log would meet the
  // limit before MESS.EXT did and the run would fail in the wrong place.
  ASSERT_LT(fs::file_size(clean_game / "tamor.log"), 2000U) << "the limit must meet MESS.EXT only";
  const tamor::testing::PointerFile index = ParsePointerFile(one_run.pointers);
  ASSERT_EQ(index.entries.size(), 28U);
  // Indices 0 and 1 are the foreign messages, so the run's posts are indices 2 to 27, shown in the
  // trace as posts 1 to 26.
  for (std::size_t post = 2; post < index.entries.size(); ++post) {
    const auto& e = index.entries[post];
    // Positions in the pointer file count from 1, file sizes from 0. The first post has position
    // 2001, hence start 2000, the size of MESS.EXT just before that text is written.
    const auto start = static_cast<unsigned long long>(e.position - 1);
    // Stopped as the post's text begins, and halfway through it.
    for (const unsigned long long limit : {start, start + static_cast<unsigned>(e.length) / 2}) {
      SCOPED_TRACE("post " + std::to_string(post - 1) + ", MESS.EXT limited to " +
                   std::to_string(limit) + " bytes");
      Scratch scratch;
      const fs::path game = MakeGame(scratch);
      const ProcessResult killed = RunIn(scratch, TAMOR_BINARY, {"game"}, limit);
      ASSERT_FALSE(killed.timed_out);
      EXPECT_EQ(killed.status, 1) << "the fatal ending";
      EXPECT_NE(killed.err.find("game/mess.ext: write: "), std::string::npos) << killed.err;
      // The write that crosses the limit is stored up to it, so the halfway case leaves half a
      // text that no counted entry names. The removal then has a torn post to clear away, not just
      // whole ones.
      EXPECT_EQ(fs::file_size(game / "mess.ext"), limit);

      const ProcessResult removed = Remove(scratch, true);
      // With the limit at 2000 the first text stores no byte and the queue is still the foreign
      // one. Half of that text, or the start of a later post, already leaves something to remove.
      if (post == 2 && limit == start) {
        // Nothing of the run reached the files: nothing to take back.
        EXPECT_EQ(removed.status, 1) << removed.out;
      } else {
        EXPECT_EQ(removed.status, 0) << removed.out << removed.err;
      }
      EXPECT_EQ(removed.err, "");
      // Run without a limit this time. Any byte the removal left behind would shift the new posts
      // and show in the comparison with the clean run.
      ASSERT_EQ(RunIn(scratch, TAMOR_BINARY, {"game"}).status, 0);
      EXPECT_EQ(QueueOf(game), one_run) << removed.out;
    }
  }
}

// How a run under the tracer of KillAtMessageWrite ended.
enum class Traced { kKilled, kEnded, kNoTracing, kTimedOut };

// Runs tamor on "game" in `dir` under ptrace and kills it (SIGKILL) as it
// enters its `n`-th write (from 1) to MESS.EXT or MESSPNT.EXT, before that
// write stores anything; a run with fewer such writes ends by itself.
// Bounded by kDefaultTimeoutSeconds, as every child of the tests is.
Traced KillAtMessageWrite(const fs::path& dir, int n) {
#if defined(__x86_64__)
  const std::string program = TAMOR_BINARY;
  const pid_t pid = ::fork();
  if (pid < 0) return Traced::kNoTracing;
  // The child asks to be traced and then stops itself, which gives the parent a moment to set its
  // options before the exec. If tracing is refused the child exits instead of stopping, and the
  // parent tells the two apart at its first wait.
  if (pid == 0) {
    if (::chdir(dir.c_str()) != 0) ::_exit(126);
    const int null_out = ::open("/dev/null", O_WRONLY);
    ::dup2(null_out, STDOUT_FILENO);
    ::dup2(null_out, STDERR_FILENO);
    if (::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) ::_exit(125);
    ::raise(SIGSTOP);
    ::execl(program.c_str(), "tamor", "game", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  // One deadline for the whole traced run, not for each stop.
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::seconds(kDefaultTimeoutSeconds);
  // The child's next stop or its end, within the deadline.
  auto wait = [&](int& status) {
    // A blocking waitpid could outlast the deadline, so this polls. The pause is short because the
    // child stops twice at each system call, and longer pauses would add up over the run. An error
    // other than EINTR also gives false, which the callers report as a timeout.
    for (;;) {
      const pid_t got = ::waitpid(pid, &status, WNOHANG);
      if (got == pid) return true;
      if (got < 0 && errno != EINTR) return false;
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
  };
  // Kills and then reaps the child, so that no way out through here leaves a stopped process or a
  // zombie. It must not be used once `wait` has seen the child end, since the pid is reaped by
  // then.
  auto finish = [&](Traced how) {
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return how;
  };
  int status = 0;
  if (!wait(status)) return finish(Traced::kTimedOut);
  if (WIFEXITED(status)) return Traced::kNoTracing;  // no tracing allowed here
  ::ptrace(PTRACE_SETOPTIONS, pid, nullptr,
           reinterpret_cast<void*>(PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL));
  int writes = 0;
  // Entry and exit of a system call give the same kind of stop, so the loop tells them apart by
  // counting in turn. The child is stopped between two calls here, which makes the next such stop
  // an entry.
  bool entering = true;
  int signal = 0;
  for (;;) {
    // Lets the child go on to its next system call stop or signal, delivering `signal` if it is
    // not 0.
    if (::ptrace(PTRACE_SYSCALL, pid, nullptr, reinterpret_cast<void*>(signal)) != 0) {
      return finish(Traced::kNoTracing);
    }
    // Cleared at once, or the same signal would be delivered again at the next resume.
    signal = 0;
    if (!wait(status)) return finish(Traced::kTimedOut);
    // The child is already reaped here, so this returns directly and not through `finish`.
    if (WIFEXITED(status) || WIFSIGNALED(status)) return Traced::kEnded;
    if (!WIFSTOPPED(status)) continue;
    // PTRACE_O_TRACESYSGOOD sets bit 0x80 in system call stops: SIGTRAP is 5, so they show as 133,
    // while the stop after exec shows as a plain 5.
    if (WSTOPSIG(status) != (SIGTRAP | 0x80)) {
      // A signal for the child, handed on; the stop after exec is none.
      if (WSTOPSIG(status) != SIGTRAP && WSTOPSIG(status) != SIGSTOP) signal = WSTOPSIG(status);
      // Leaves `entering` as it is: a signal stop is neither an entry nor an exit.
      continue;
    }
    const bool entry = entering;
    // Flipped before any of the filters below can skip the stop. Flipped after them, the exit of a
    // skipped call would be taken for an entry.
    entering = !entering;
    if (!entry) continue;
    user_regs_struct regs{};
    iovec io{&regs, sizeof regs};
    if (::ptrace(PTRACE_GETREGSET, pid, reinterpret_cast<void*>(NT_PRSTATUS), &io) != 0) {
      return finish(Traced::kNoTracing);
    }
    // On entry the call's number is in orig_rax, as the kernel has already put a provisional
    // result in rax. Writes made through other calls are not counted.
    if (regs.orig_rax != SYS_pwrite64) continue;
    char target[PATH_MAX];
    // The first argument, in rdi, is the file descriptor; its link under /proc gives the path of
    // the open file.
    const std::string link = "/proc/" + std::to_string(pid) + "/fd/" + std::to_string(regs.rdi);
    const ssize_t size = ::readlink(link.c_str(), target, sizeof target - 1);
    if (size <= 0) continue;
    // readlink adds no terminating null, so the string is built from the returned size.
    const std::string name =
        fs::path(std::string(target, static_cast<std::size_t>(size))).filename().string();
    if (name != "mess.ext" && name != "messpnt.ext") continue;
    // Both files share one count. With n = 4 the first post's text, entry and Count are stored,
    // and the kill comes before the second text.
    if (++writes == n) return finish(Traced::kKilled);
  }
#else
  (void)dir;
  (void)n;
  // The register names above are those of x86-64; elsewhere the test that calls this skips itself.
  return Traced::kNoTracing;
#endif
}

TEST(LastRunRemovalPosix, RunKilledBeforeEachWriteThenRemovalThenRerunGiveOneCleanRun) {
  Scratch clean;
  const fs::path clean_game = MakeGame(clean);
  ASSERT_EQ(RunIn(clean, TAMOR_BINARY, {"game"}).status, 0);
  const QueueBytes one_run = QueueOf(clean_game);
  // Three writes a post: the text, the entry, the Count.
  constexpr int kWrites = 3 * 26;
  // One step beyond the 78 writes: at n = 79 the run must end by itself, which proves that 78 is
  // the full number and no write goes untested.
  for (int n = 1; n <= kWrites + 1; ++n) {
    SCOPED_TRACE("killed before write " + std::to_string(n));
    Scratch scratch;
    const fs::path game = MakeGame(scratch);
    const Traced traced = KillAtMessageWrite(scratch.work(), n);
    if (traced == Traced::kNoTracing) GTEST_SKIP() << "no ptrace here";
    ASSERT_NE(traced, Traced::kTimedOut);
    EXPECT_EQ(traced, n <= kWrites ? Traced::kKilled : Traced::kEnded);
    // Kept for n = 1, where the removal has to refuse and leave these bytes alone.
    const QueueBytes killed = QueueOf(game);

    const ProcessResult removed = Remove(scratch, true);
    EXPECT_EQ(removed.err, "");
    // From n = 2 on there is something to take back: at 2 a text without an entry, at 3 a text and
    // an entry that Count does not yet include, at 4 a whole post.
    if (n == 1) {
      // Nothing of the run reached the files: nothing to take back.
      EXPECT_EQ(removed.status, 1) << removed.out;
      EXPECT_EQ(QueueOf(game), killed);
    } else {
      EXPECT_EQ(removed.status, 0) << removed.out;
    }
    ASSERT_EQ(RunIn(scratch, TAMOR_BINARY, {"game"}).status, 0);
    EXPECT_EQ(QueueOf(game), one_run) << removed.out;
  }
}

TEST(LastRunRemovalPosix, FilesTheRunWouldNotWriteAreRefusedAndLeftAsTheyAre) {
  struct Case {
    const char* what;
    void (*change)(const fs::path& game, const fs::path& outside);
    std::string reason;
  };
  const Case cases[] = {
      {"MESS.EXT a symbolic link",
       [](const fs::path& game, const fs::path& outside) {
         // The bytes stay reachable through the link, so the link itself is the one reason left to
         // refuse.
         fs::rename(game / "mess.ext", outside / "mess.ext");
         fs::create_symlink(outside / "mess.ext", game / "mess.ext");
       },
       "game/mess.ext: open for writing: a symbolic link (error 75)"},
      {"MESSPNT.EXT with a second name (a hard link)",
       [](const fs::path& game, const fs::path& outside) {
         fs::create_hard_link(game / "messpnt.ext", outside / "messpnt.ext");
       },
       "game/messpnt.ext: open for writing: a file with more than one link (error 75)"},
      {"MESS.EXT read-only",
       [](const fs::path& game, const fs::path&) {
         fs::permissions(game / "mess.ext", fs::perms::owner_read | fs::perms::group_read);
       },
       "game/mess.ext: open for writing: a read-only file (error 75)"},
      {"MESSPNT.EXT in a second spelling",
       [](const fs::path& game, const fs::path&) {
         WriteFile((game / "MESSPNT.EXT").string(), Int16Bytes(0));
       },
       "MESSPNT.EXT is in the game directory in 2 spellings: the host reads one of them"},
      {"another program posted after the run",
       [](const fs::path& game, const fs::path&) {
         // Forges a well-formed post: Count goes from 28 to 29, and the new entry names 20 bytes
         // that begin one past the old end of MESS.EXT. The queue stays consistent, so the refusal
         // must come from whose message is last.
         std::string mess = ReadFile((game / "mess.ext").string());
         std::string pointers = ReadFile((game / "messpnt.ext").string());
         pointers.replace(0, 2, Int16Bytes(29));
         pointers += MessagePointer(3, static_cast<std::int32_t>(mess.size() + 1), 20);
         WriteFile((game / "mess.ext").string(), mess + std::string(20, 'x'));
         WriteFile((game / "messpnt.ext").string(), pointers);
       },
       "entry 29, the last of the queue, is not one of tamor's messages: another program posted "
       "after the last run of tamor"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Scratch scratch;
    const fs::path game = MakeGame(scratch);
    ASSERT_EQ(RunIn(scratch, TAMOR_BINARY, {"game"}).status, 0);
    const fs::path outside = scratch.work() / "outside";
    fs::create_directory(outside);
    c.change(game, outside);
    // Taken after the change and over the whole scratch directory, so a write that went through a
    // link into `outside` would show as well.
    const auto before = Snapshot(scratch.work());
    for (const bool apply : {false, true}) {
      const ProcessResult r = Remove(scratch, apply);
      EXPECT_EQ(r.status, 1) << r.out << r.err;
      EXPECT_EQ(r.err, "");
      EXPECT_NE(r.out.find("\n\nNothing is removed: " + c.reason + "\n"), std::string::npos)
          << r.out;
      EXPECT_TRUE(Snapshot(scratch.work()) == before) << "a file was changed";
    }
  }
}

// Six runs of the real tamor in one turn: the check tells five copies of
// the first run; each removal takes one copy (status 3 while copies are
// left, 0 at the last) and shows the run's date and time from TAMOR.LOG;
// once too often, the one run left is kept (1) unless --only-run asks.
TEST(LastRunRemovalPosix, SixRunsAreTakenBackToOneAndTheLastRunIsKept) {
  Scratch scratch;
  CopySampleGame(scratch.work() / "game");
  for (int run = 0; run < 6; ++run) {
    ASSERT_EQ(RunIn(scratch, TAMOR_BINARY, {"game"}).status, 0);
  }
  const ProcessResult listing = RunIn(scratch, TAMOR_MESSAGES_BINARY, {"game"});
  EXPECT_EQ(listing.status, 1);
  EXPECT_TRUE(listing.out.ends_with(
      "\nCheck: 1 finding\n"
      "entries 27-156 are 5 copies of entries 1-26: the same messages queued 6 times (tamor run "
      "6 times in one turn?)\n"))
      << listing.out.substr(listing.out.rfind("\nCheck"));

  // The log's date line: " MM-DD-YYYY - HH:MM:SS", the ninth line.
  std::string log = ReadFile((scratch.work() / "game" / "tamor.log").string());
  std::string date_line;
  // Each pass moves the front line into date_line and cuts it, with its CR LF, off the log.
  for (int line = 0; line < 8; ++line) {
    const std::size_t end = log.find("\r\n");
    ASSERT_NE(end, std::string::npos);
    date_line = log.substr(0, end);
    log.erase(0, end + 2);
  }
  // A space, 10 characters of date, 3 of separator and 8 of time make 22; substr(1) below drops
  // the space.
  ASSERT_EQ(date_line.size(), 22U) << date_line;
  const std::string logged =
      "TAMOR.LOG names the last run: " + date_line.substr(1) + ", complete, 15 gate reports sent";
  // `copies` is the number of runs beyond the first before this removal. The same log line is
  // expected in each pass, since the removals leave TAMOR.LOG as the sixth run wrote it.
  for (int copies = 5; copies >= 1; --copies) {
    SCOPED_TRACE(copies);
    // Called without the `Remove` helper, which passes --only-run and would switch off the guard
    // this test is about.
    const ProcessResult r =
        RunIn(scratch, TAMOR_MESSAGES_BINARY, {"--remove-last-run", "--apply", "game"});
    EXPECT_EQ(r.status, copies > 1 ? 3 : 0) << r.out << r.err;
    EXPECT_EQ(r.err, "");
    // With 5 copies the last run is entries 131 to 156, with 1 copy entries 27 to 52.
    const int first = copies * 26 + 1, last = first + 25;
    EXPECT_NE(
        r.out.find("\n\nThe last run of tamor: entries " + std::to_string(first) + " to " +
                   std::to_string(last) + " (26 entries)\n" + logged +
                   ": as many posts as the block holds\n\nEntry " + std::to_string(first) + ": "),
        std::string::npos)
        << r.out;
    // The check describes the queue after the removal. From 5 copies, entries 27-130 remain as 4
    // copies, queued 5 times; from 2, a single repeat with its own wording; from 1, a consistent
    // queue.
    EXPECT_TRUE(r.out.ends_with(copies > 2 ? "\nentries 27-" + std::to_string(first - 1) + " are " +
                                                 std::to_string(copies - 1) +
                                                 " copies of entries 1-26: the same messages "
                                                 "queued " +
                                                 std::to_string(copies) + " times (tamor run " +
                                                 std::to_string(copies) + " times in one turn?)\n"
                                : copies == 2 ? "\nentries 27-52 repeat entries 1-26: the same "
                                                "messages queued twice (a second run in one "
                                                "turn?)\n"
                                              : "\nCheck: consistent\n"))
        << r.out.substr(r.out.rfind("\nCheck"));
  }
  const std::string one_run = ReadFile((scratch.work() / "game" / "mess.ext").string());
  const ProcessResult once_too_often =
      RunIn(scratch, TAMOR_MESSAGES_BINARY, {"--remove-last-run", "--apply", "game"});
  EXPECT_EQ(once_too_often.status, 1);
  EXPECT_EQ(once_too_often.err, "");
  // The 210 bytes are 2 for Count and 8 for each of the 26 entries.
  EXPECT_EQ(once_too_often.out,
            "game/MESSPNT.EXT: 210 bytes, Count 26\n"
            "game/MESS.EXT: 5516 bytes\n"
            "\n"
            "Nothing is removed: entries 1 to 26, the last run's 26 entries, are queued once: the "
            "queue is not doubled, and without them this turn has no run's messages\n"
            "  --only-run takes them all the same (after a run that failed or was killed, when no "
            "good run is queued in this turn)\n"
            "  " +
                logged +
                "\n"
                "\n"
                "Check: consistent\n");
  EXPECT_EQ(ReadFile((scratch.work() / "game" / "mess.ext").string()), one_run);
  const ProcessResult asked =
      RunIn(scratch, TAMOR_MESSAGES_BINARY, {"--remove-last-run", "--apply", "--only-run", "game"});
  EXPECT_EQ(asked.status, 0) << asked.out;
  EXPECT_TRUE(asked.out.ends_with("\nCheck: consistent, nothing queued\n")) << asked.out;
}

}  // namespace
}  // namespace tamor::tamor_messages
