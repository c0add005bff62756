// tamor-messages as a POSIX program: the files it must leave alone, the
// files it cannot read, output that cannot be written, and its memory on a
// large sparse MESS.EXT.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "support/host_records.h"
#include "support/process.h"
#include "support/real_runs_posix.h"
#include "support/tamor_messages_expected.h"

namespace tamor::tamor_messages {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;
using tamor::testing::Int16Bytes;
using tamor::testing::MessagePointer;
using tamor::testing::ProcessOptions;
using tamor::testing::ProcessResult;
using tamor::testing::RunProgram;
using tamor::testing::WriteFile;
using namespace tamor::testing::tamor_messages;

// A file that cannot be read is reported as tamor reports it: the file as
// the system found it, what was being done, the system's reason, the number.
TEST(TamorMessagesPosix, UnreadableFilesExitTwoAndNothingIsCreated) {
  // Each case gets a fresh scratch directory with an existing "game" in it, so "game/lost" fails
  // because the last part of the path is absent, not its parent.
  struct Case {
    const char* what;
    // A trailing slash makes the entry a directory: "mess.ext/" creates a directory named
    // mess.ext, where the program expects a file.
    std::vector<std::string> present;  // files made in the game directory
    std::vector<std::string> args;
    std::string err;
  };
  // The number in brackets depends on the kind of failure: 76 for a directory that does not exist,
  // 68 for a drive letter, 75 for a directory found where a file should be. The drive letter case
  // also fixes how the name is shown: c:\game is reported in capitals with a closing backslash.
  const Case cases[] = {
      {"no such directory",
       {},
       {"game/lost"},
       "tamor-messages: game/lost: open the game directory: No such file or directory "
       "(error 76)\n"},
      {"a drive letter",
       {},
       {"c:\\game"},
       "tamor-messages: C:\\GAME\\: a drive letter names no drive here (error 68)\n"},
      {"a directory in place of the text file",
       {"messpnt.ext", "mess.ext/"},
       {"game"},
       "tamor-messages: game/mess.ext: open for reading: a directory (error 75)\n"},
      {"a directory in place of the pointer file",
       {"messpnt.ext/", "mess.ext"},
       {"game"},
       "tamor-messages: game/messpnt.ext: open for reading: a directory (error 75)\n"},
      {"the preview of no such directory",
       {},
       {"--preview", "game/lost"},
       "tamor-messages: game/lost: open the game directory: No such file or directory "
       "(error 76)\n"},
  };
  for (const Case& c : cases) {
    Scratch scratch;
    const fs::path game = scratch.work() / "game";
    fs::create_directory(game);
    for (const std::string& name : c.present) {
      if (name.ends_with("/")) {
        fs::create_directory(game / name.substr(0, name.size() - 1));
      } else {
        // A pointer file is made with a count of zero, so it is well formed and empty. In the
        // mess.ext/ case the directory is then the only thing left to fail on.
        WriteFile((game / name).string(), name == "messpnt.ext" ? Int16Bytes(0) : "");
      }
    }
    // The snapshot is taken after the setup and compared after the run, so a file the program
    // creates on its way to the error would show up as a difference.
    const auto before = Snapshot(scratch.work());
    const Result r = scratch.Run(TAMOR_MESSAGES_BINARY, c.args);
    ASSERT_FALSE(r.timed_out) << c.what << ": the program did not end within its limit";
    EXPECT_EQ(r.status, 2) << c.what;
    EXPECT_EQ(r.err, c.err) << c.what;
    EXPECT_EQ(r.out, "") << c.what;
    EXPECT_TRUE(Snapshot(scratch.work()) == before) << c.what << ": a file was created";
  }
}

// Both queue files exist here, but the program cannot list the directory that holds them. Taking
// them for missing would give "nothing queued" with status 0, so the test demands an error and
// status 2 from the listing, the JSON output and the preview.
TEST(TamorMessagesPosix, ADirectoryThatCannotBeListedIsNoEmptyQueue) {
  // Write and search permission, no read: the files can be opened by a name
  // that is known, but which spellings the directory holds is not known.
  const bool root = geteuid() == 0;
  // Root passes the permission checks that this test relies on, so as root the program has to be
  // started under another user id, which setpriv does.
  if (root && !fs::exists("/usr/bin/setpriv")) GTEST_SKIP() << "root, and no setpriv to drop it";
  Scratch scratch;
  CopySampleGame(scratch.work() / "sample_game");
  ASSERT_EQ(scratch.Run(TAMOR_BINARY, {"sample_game"}).status, 0);
  const fs::path game = scratch.work() / "sample_game";
  // With mixed-case names, trying the all-lower and all-upper spellings finds nothing; only a
  // listing of the directory could show how the files are spelled.
  fs::rename(game / "mess.ext", game / "Mess.Ext");
  fs::rename(game / "messpnt.ext", game / "MessPnt.Ext");
  // The parent directory gives others search permission only, which is enough for user 65534 to
  // reach sample_game inside it.
  fs::permissions(scratch.work(), fs::perms::owner_all | fs::perms::others_exec);
  // These bits are set only after the run and the renames. The same rights go to the owner and to
  // others, so the directory is unlistable both for an ordinary user who owns it and for user
  // 65534 when the tests run as root.
  fs::permissions(game, fs::perms::owner_write | fs::perms::owner_exec | fs::perms::others_write |
                            fs::perms::others_exec);
  for (const std::vector<std::string>& args : {std::vector<std::string>{"sample_game"},
                                               {"--json", "sample_game"},
                                               {"--preview", "sample_game"}}) {
    std::vector<std::string> command = args;
    std::string program = TAMOR_MESSAGES_BINARY;
    if (root) {
      // The new words go in front of the program's own arguments, which gives: setpriv, its
      // options, env, the lock place entry, the program, then for example --json sample_game. The
      // ids must come before env, because setpriv runs whatever follows its options.
      command.insert(command.begin(), {"--reuid=65534", "--regid=65534", "--clear-groups",
                                       "/usr/bin/env", tamor::testing::LockPlaceEntry(65534),
                                       tamor::testing::ReachableByAnyUser(TAMOR_MESSAGES_BINARY)});
      program = "/usr/bin/setpriv";
    }
    const auto r = tamor::testing::RunProgram(program, command, scratch.work().string());
    EXPECT_EQ(r.status, 2) << args[0];
    EXPECT_EQ(r.err,
              "tamor-messages: sample_game/: list the directory: Permission denied (error 75)\n")
        << args[0];
    // The JSON document of a game that cannot be read: an object with its error.
    EXPECT_EQ(r.out, args[0] != "--json"
                         ? ""
                         : "{\n\"format_version\": 1,\n\"game_dir\": \"sample_game\",\n"
                           "\"game_dir_shown\": \"SAMPLE_GAME\\\\\",\n\"readable\": false,\n"
                           "\"failure\": \"sample_game/: list the directory: Permission denied "
                           "(error 75)\",\n\"exit_status\": 2\n}\n")
        << args[0];
  }
  // Read permission is given back because the directory cannot be listed without it, and a
  // recursive removal has to list it.
  fs::permissions(game, fs::perms::owner_all);
}

// A missing file counts as a finding only if the other one holds something. An absent pointer file
// beside an empty MESS.EXT is consistent (status 0), but beside three bytes of text it is a
// finding (status 1).
TEST(TamorMessagesPosix, OneFileWithoutTheOther) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> files;
    int status;
    std::string out;
  };
  // The pointer file sizes follow from a 2-byte count and 8 bytes for each entry: one entry gives
  // 2 + 8 = 10 bytes.
  const Case cases[] = {
      {"neither file",
       {},
       0,
       "game/MESSPNT.EXT: missing\ngame/MESS.EXT: missing\n\n"
       "Check: consistent, nothing queued\n"},
      {"no pointer file beside an empty MESS.EXT",
       {{"mess.ext", ""}},
       0,
       "game/MESSPNT.EXT: missing\ngame/MESS.EXT: 0 bytes\n\n"
       "Check: consistent, nothing queued\n"},
      {"no pointer file beside texts",
       {{"MESS.EXT", "abc"}},
       1,
       "game/MESSPNT.EXT: missing\ngame/MESS.EXT: 3 bytes\n\nCheck: 1 finding\n"
       "MESSPNT.EXT is missing beside MESS.EXT of 3 bytes: no entry references its texts\n"},
      {"no text file beside an entry",
       {{"messpnt.ext", Int16Bytes(1) + MessagePointer(2, 1, 5)}},
       1,
       "game/MESSPNT.EXT: 10 bytes, Count 1\ngame/MESS.EXT: missing\n\n"
       "Entry 1: race 2, position 1, length 5\n\nCheck: 1 finding\n"
       "MESS.EXT is missing beside MESSPNT.EXT of 10 bytes: no entry has its text\n"},
  };
  for (const Case& c : cases) {
    Scratch scratch;
    fs::create_directory(scratch.work() / "game");
    // The names are written in lower case in some cases and in capitals in others, while the
    // expected output always has capitals, so the report does not follow the spelling on disk.
    for (const auto& [name, bytes] : c.files)
      WriteFile((scratch.work() / "game" / name).string(), bytes);
    const auto before = Snapshot(scratch.work());
    const Result r = scratch.Run(TAMOR_MESSAGES_BINARY, {"game"});
    EXPECT_EQ(r.out, c.out) << c.what;
    EXPECT_EQ(r.err, "") << c.what;
    EXPECT_EQ(r.status, c.status) << c.what;
    EXPECT_TRUE(Snapshot(scratch.work()) == before) << c.what;
  }
}

TEST(TamorMessagesPosix, TwoRunsInOneTurnAreFound) {
  Scratch scratch;
  CopySampleGame(scratch.work() / "sample_game");
  ASSERT_EQ(scratch.Run(TAMOR_BINARY, {"sample_game"}).status, 0);
  // The listing between the two runs shows that a single run leaves a consistent queue, so the
  // finding below comes from the second run alone.
  EXPECT_EQ(scratch.Run(TAMOR_MESSAGES_BINARY, {"sample_game"}).status, 0);
  ASSERT_EQ(scratch.Run(TAMOR_BINARY, {"sample_game"}).status, 0);
  const Result r = scratch.Run(TAMOR_MESSAGES_BINARY, {"sample_game"});
  // One run queues 26 messages and the second appends the same 26, so entries 27 to 52 match
  // entries 1 to 26 one for one.
  EXPECT_TRUE(r.out.ends_with(
      "\nCheck: 1 finding\n"
      "entries 27-52 repeat entries 1-26: the same messages queued twice (a second run in one "
      "turn?)\n"))
      << r.out;
  EXPECT_EQ(r.status, 1);
}

TEST(TamorMessagesPosix, PreviewChangesNothingAndShowsWhatTheNextRunAdds) {
  Scratch scratch;
  CopySampleGame(scratch.work() / "sample_game");
  // Taken before any run, so it also catches a preview that leaves a queue file behind.
  const auto pristine = Snapshot(scratch.work());
  const Result first = scratch.Run(TAMOR_MESSAGES_BINARY, {"--preview", "sample_game"});
  EXPECT_EQ(first.out, ExpectedPreview("sample_game", SampleGameMessages(), 0));
  EXPECT_EQ(first.err, "");
  EXPECT_EQ(first.status, 0);
  EXPECT_TRUE(Snapshot(scratch.work()) == pristine) << "the preview changed the game directory";

  ASSERT_EQ(scratch.Run(TAMOR_BINARY, {"sample_game"}).status, 0);
  const auto after_run = Snapshot(scratch.work());
  const Result second = scratch.Run(TAMOR_MESSAGES_BINARY, {"--preview", "sample_game"});
  // The last argument is 1 where it was 0 above, because one run's messages are now queued; the
  // new ones are expected after those.
  EXPECT_EQ(second.out, ExpectedPreview("sample_game", SampleGameMessages(), 1));
  EXPECT_EQ(second.status, 0);
  EXPECT_TRUE(Snapshot(scratch.work()) == after_run) << "the preview changed the game directory";

  // The second run adds exactly the messages the preview showed.
  ASSERT_EQ(scratch.Run(TAMOR_BINARY, {"sample_game"}).status, 0);
  const Result listing = scratch.Run(TAMOR_MESSAGES_BINARY, {"sample_game"});
  const std::string added = ExpectedEntries(SampleGameMessages(), 1);
  // 52 entries of 8 bytes and the 2-byte count make 2 + 52 * 8 = 418 bytes.
  EXPECT_TRUE(listing.out.starts_with("sample_game/MESSPNT.EXT: 418 bytes, Count 52\n"))
      << listing.out;
  // The same text is looked for in the listing after the real run and in the preview made before
  // it. Including the line that follows, "Check: " or "Ending: complete", shows that no further
  // entry comes after the expected ones.
  EXPECT_NE(listing.out.find(added + "\nCheck: "), std::string::npos);
  EXPECT_NE(second.out.find(added + "\nEnding: complete\n"), std::string::npos);
}

TEST(TamorMessagesPosix, PreviewWaitsForARunInProgressAndShowsTheQueueItLeaves) {
  Scratch scratch;
  CopySampleGame(scratch.work() / "sample_game");
  // The finished queue is prepared in a copy, since a real run in sample_game could not be held
  // halfway. Its two files are later copied in while the lock is held, which stands for the run
  // writing its result.
  fs::copy(scratch.work() / "sample_game", scratch.work() / "done", fs::copy_options::recursive);
  ASSERT_EQ(scratch.Run(TAMOR_BINARY, {"done"}).status, 0);

  // A run in progress holds the game directory's lock: the preview waits,
  // and then sees the queue as the run leaves it.
  tamor::testing::HeldLock lock(scratch.work() / "sample_game");
  // Checked before the thread starts: a failed ASSERT returns from the test, and destroying a
  // thread that has not been joined ends the whole process.
  ASSERT_EQ(lock.error(), 0);
  tamor::testing::ProcessResult preview;
  std::thread inspector([&] {
    preview = tamor::testing::RunProgram(TAMOR_MESSAGES_BINARY, {"--preview", "sample_game"},
                                         scratch.work().string());
  });
  // Half a second lets the preview start and reach the lock. A preview that did not wait would
  // read sample_game while it has no queue and would show the result for 0 earlier runs instead of
  // 1.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  for (const char* name : {"mess.ext", "messpnt.ext"}) {
    fs::copy_file(scratch.work() / "done" / name, scratch.work() / "sample_game" / name,
                  fs::copy_options::overwrite_existing);
  }
  // The lock is released only after both files are in place, so the preview cannot see one without
  // the other.
  lock.Release();
  // The thread writes `preview`, so it may be read only after the join.
  inspector.join();
  EXPECT_FALSE(preview.timed_out);
  const std::size_t posted = preview.out.find("Messages the run would post:");
  // On a mismatch only 60 characters from the list of posted messages are printed, or the whole
  // output if that heading is absent.
  EXPECT_TRUE(preview.out == ExpectedPreview("sample_game", SampleGameMessages(), 1))
      << (posted == std::string::npos ? preview.out : preview.out.substr(posted, 60));
  EXPECT_EQ(preview.err, "");
  EXPECT_EQ(preview.status, 0);
}

// Runs the program with its standard output on `stdout_fd` (-1: closed);
// gives the exit status and what it wrote on standard error.
Result RunWithStdout(const std::vector<std::string>& args, const std::string& dir, int stdout_fd) {
  ProcessOptions options;
  options.stdout_fd = stdout_fd;
  // Any negative descriptor means closed, which is a different case from a descriptor whose writes
  // fail.
  options.close_stdout = stdout_fd < 0;
  const ProcessResult run = RunProgram(TAMOR_MESSAGES_BINARY, args, dir, options);
  // A run that was killed gets status -1 and a note in its error text, so comparisons with an
  // expected status or with empty error output fail visibly.
  if (run.timed_out)
    return {run.out, run.err + "[killed: it did not end within its limit]", -1, true};
  return {run.out, run.err, run.status};
}

TEST(TamorMessagesPosix, OutputThatCannotBeWrittenEndsWithStatusTwoAReaderGoneQuietly) {
  Scratch scratch;
  CopySampleGame(scratch.work() / "sample_game");
  ASSERT_EQ(scratch.Run(TAMOR_BINARY, {"sample_game"}).status, 0);
  const std::string dir = scratch.work().string();
  const std::string prefix = "tamor-messages: cannot write the report to standard output: ";

  // Opening /dev/full succeeds, but each write to it fails with "No space left on device", so the
  // error appears only once the report is written.
  const int full = open("/dev/full", O_WRONLY);
  ASSERT_GE(full, 0);
  for (const std::vector<std::string>& args : {std::vector<std::string>{"sample_game"},
                                               {"--preview", "sample_game"},
                                               {"--help"},
                                               {"--version"},
                                               {"--json", "sample_game"}}) {
    const Result r = RunWithStdout(args, dir, full);
    EXPECT_EQ(r.status, 2) << args[0];
    EXPECT_EQ(r.err, prefix + "No space left on device\n") << args[0];
  }
  close(full);

  // `tamor-messages sample_game | head`: the reader has gone; the status is
  // the queue's, and nothing is said.
  for (const std::vector<std::string>& args : {std::vector<std::string>{"sample_game"},
                                               {"--preview", "sample_game"},
                                               {"--help"},
                                               {"--json", "sample_game"}}) {
    int pipe_fds[2];
    ASSERT_EQ(pipe(pipe_fds), 0);
    // The read end is closed before the program starts. Were it still open, the pipe's buffer
    // could take the output and the write would succeed.
    close(pipe_fds[0]);
    const Result gone = RunWithStdout(args, dir, pipe_fds[1]);
    close(pipe_fds[1]);
    // One run is queued and consistent, so the status is 0; the failed write must not change it.
    EXPECT_EQ(gone.status, 0) << args[0];
    EXPECT_EQ(gone.err, "") << args[0];
  }

  const Result closed = RunWithStdout({"sample_game"}, dir, -1);
  EXPECT_EQ(closed.status, 2);
  EXPECT_EQ(closed.err, prefix + "it is closed\n");
}

// `ulimit -v` counts in KiB, so 32768 is 32 MiB. In `sh -c` the first word after the script
// becomes $0, here the program, and the rest become "$@"; exec then replaces the shell, so the
// limit applies to the program itself.
TEST(TamorMessagesPosix, MemoryStaysSmallOnALargeSparseQueue) {
#ifdef TAMOR_SANITIZED_BINARY
  GTEST_SKIP() << "the sanitizer runtimes reserve more address space than the limit allows";
#else
  Scratch scratch;
  const fs::path game = scratch.work() / "game";
  fs::create_directory(game);
  // A MESS.EXT of 2 GiB, all holes but its first and last five bytes, and a
  // pointer file of 1 GiB with two entries: neither fits the limit below.
  constexpr std::uint64_t kTextLength = 2ULL << 30;
  WriteFile((game / "mess.ext").string(), Stored("Hello"));
  // Growing the file this way fills it with zeros without writing them, so on a file system with
  // sparse files it takes almost no disk space.
  fs::resize_file(game / "mess.ext", kTextLength);
  {
    // Mode "r+b" keeps the length and the first five bytes; "wb" would cut the file to nothing.
    std::FILE* f = std::fopen((game / "mess.ext").string().c_str(), "r+b");
    ASSERT_NE(f, nullptr);
    const std::string world = Stored("World");
    // The offset counts from 0 and positions in the pointer file count from 1: offset 2147483648 -
    // 5 = 2147483643 is position 2147483644, as in the second entry below.
    ASSERT_EQ(fseeko(f, static_cast<off_t>(kTextLength - 5), SEEK_SET), 0);
    ASSERT_EQ(std::fwrite(world.data(), 1, world.size(), f), world.size());
    std::fclose(f);
  }
  WriteFile((game / "messpnt.ext").string(),
            Int16Bytes(2) + MessagePointer(1, 1, 5) + MessagePointer(2, 2147483644, 5));
  // Two entries need 2 + 2 * 8 = 18 bytes, so 1073741824 - 18 = 1073741806 bytes lie beyond them.
  fs::resize_file(game / "messpnt.ext", 1ULL << 30);

  // 32 MiB of address space in all, the program and its libraries included.
  const Result r = scratch.Run(
      "/bin/sh", {"-c", "ulimit -v 32768 && exec \"$0\" \"$@\"", TAMOR_MESSAGES_BINARY, "game"});
  // "Hello" covers positions 1 to 5 and "World" starts at 2147483644, so the gap runs from 6 to
  // 2147483643, which is 2147483638 bytes. It is reported as one range.
  EXPECT_EQ(r.out,
            "game/MESSPNT.EXT: 1073741824 bytes, Count 2\n"
            "game/MESS.EXT: 2147483648 bytes\n"
            "\n"
            "Entry 1: race 1, position 1, length 5\n"
            "    Hello\n"
            "\n"
            "Entry 2: race 2, position 2147483644, length 5\n"
            "    World\n"
            "\n"
            "Check: 2 findings\n"
            "MESSPNT.EXT is 1073741824 bytes long, Count 2 needs 18: 1073741806 bytes lie beyond "
            "entry 2\n"
            "MESS.EXT positions 6 to 2147483643 (2147483638 bytes) belong to no entry\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 1);

  // The preview under the same limit: the run's own posts stay in memory
  // beside the 2 GiB it only reads (it ends at once: no configuration).
  const Result preview = scratch.Run("/bin/sh", {"-c", "ulimit -v 32768 && exec \"$0\" \"$@\"",
                                                 TAMOR_MESSAGES_BINARY, "--preview", "game"});
  EXPECT_TRUE(preview.out.ends_with("Ending: missing configuration\n")) << preview.out;
  // A preview whose run would end for lack of a configuration still counts as a successful
  // preview, hence status 0.
  EXPECT_EQ(preview.status, 0) << preview.err;
#endif
}

// tamor-messages' own lines name the directory as given, a trailing slash
// and all (never "sample_game/\\MESS.EXT"); the run's screen in the
// preview keeps the run's notation.
TEST(TamorMessagesPosix, ItsOwnLinesNameTheDirectoryAsGiven) {
  Scratch scratch;
  CopySampleGame(scratch.work() / "sample_game");
  for (const char* given : {"sample_game", "sample_game/", "./sample_game//"}) {
    SCOPED_TRACE(given);
    // A slash is added only where none was given: "sample_game" becomes "sample_game/", while
    // "./sample_game//" keeps both of its slashes.
    const std::string dir = std::string(given).ends_with("/") ? given : std::string(given) + "/";
    const Result listing = scratch.Run(TAMOR_MESSAGES_BINARY, {given});
    EXPECT_EQ(listing.status, 0);
    EXPECT_TRUE(
        listing.out.starts_with(dir + "MESSPNT.EXT: missing\n" + dir + "MESS.EXT: missing\n"))
        << listing.out;
    const Result preview = scratch.Run(TAMOR_MESSAGES_BINARY, {"--preview", given});
    EXPECT_TRUE(preview.out.starts_with("Preview of a run of tamor in " + std::string(given) +
                                        " (nothing is changed)\n"))
        << preview.out;
    std::string shown = given;
    // The cast to unsigned char is needed because toupper is undefined for negative values other
    // than EOF, which a plain char may hold.
    for (char& c : shown) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // The run's notation puts the name in capitals and adds a backslash even after slashes, so
    // "./sample_game//" is shown as "./SAMPLE_GAME//\UFO.HST".
    EXPECT_NE(preview.out.find("\n     Digesting " + shown + "\\UFO.HST\n"), std::string::npos)
        << preview.out;
    const json doc = json::parse(scratch.Run(TAMOR_MESSAGES_BINARY, {"--json", given}).out);
    EXPECT_EQ(doc.at("game_dir"), given);
    EXPECT_EQ(doc.at("game_dir_shown"), shown + "\\");
    // Index 1 is MESS.EXT, since the pointer file comes first, as in the listing. Its name is
    // built on the directory as given, not on the form in capitals.
    EXPECT_EQ(doc.at("files").at(1).at("name"), dir + "MESS.EXT");
  }
}

}  // namespace
}  // namespace tamor::tamor_messages
