// How the run's names reach a POSIX disk, and its system errors' numbers.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "ground/ascii_case.h"
#include "ground/run_error.h"
#include "messages/message_queue.h"
#include "platform/linux_disk.h"
#include "report/diagnostic_line.h"
#include "support/run_error_of.h"
#include "support/temp_files.h"

namespace tamor {
namespace {

using testing::ReadFile;
using testing::RunErrorOf;
using testing::TempDir;
using testing::WriteFile;

// lstat does not follow links, so a dangling link counts as existing too.
bool Exists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

// A run's name for a path of this system: "/" written as "\".
std::string RunName(std::string path) {
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  return path;
}

// Each test built on this has its own temporary directory and a disk that has locked nothing yet.
// dir is declared before disk, so the disk is destroyed first, while the directory it worked in
// still exists.
class LinuxDiskTest : public ::testing::Test {
 protected:
  void MakeDir(const std::string& relative) {
    // In a helper a failed ASSERT returns from the helper alone; the calling test goes on and is
    // marked as failed.
    ASSERT_EQ(::mkdir((dir.path() + "/" + relative).c_str(), 0755), 0) << relative;
  }
  void MakeFile(const std::string& relative) { WriteFile(dir.path() + "/" + relative, "x"); }
  // The resolved path below the temporary directory.
  std::string Resolved(const std::string& run_name_below) {
    const std::string path = disk.Resolve(RunName(dir.path()) + "\\" + run_name_below);
    const std::string prefix = dir.path() + "/";
    // A path that does not begin with the directory is returned with a mark in front, so that a
    // failing comparison shows the path and not a piece cut from it.
    if (path.compare(0, prefix.size(), prefix) != 0) return "outside: " + path;
    return path.substr(prefix.size());
  }

  TempDir dir;
  LinuxDisk disk;
};

TEST_F(LinuxDiskTest, BackslashesBecomeSlashes) {
  EXPECT_EQ(disk.Resolve("\\"), "/");  // GameDir of an empty command line
  EXPECT_EQ(disk.Resolve("\\NO-SUCH-TAMOR-DIR\\TAMOR.LOG"), "/NO-SUCH-TAMOR-DIR/tamor.log");
  EXPECT_EQ(Resolved("abc"), "abc");
  // Components that exist in no case: the file's name in lower case, the
  // directories on the way as given.
  EXPECT_EQ(Resolved("GAME\\SUB\\TAMOR.LOG"), "GAME/SUB/tamor.log");
}

TEST_F(LinuxDiskTest, MissingFileTakesTheLowerCaseName) {
  EXPECT_EQ(Resolved("TAMOR.LOG"), "tamor.log");
  EXPECT_EQ(Resolved("MESSPNT.EXT"), "messpnt.ext");
  EXPECT_EQ(Resolved("Ufo_1-\xC4.HST"), "ufo_1-\xC4.hst");  // only A to Z fold
  EXPECT_EQ(Resolved("ZONE.AZ"), "zone.az");                // both ends of A to Z
  EXPECT_EQ(Resolved("@[`{.Z"), "@[`{.z");                  // their neighbours stay
}

TEST_F(LinuxDiskTest, ExactMatchComesFirst) {
  // Three names that differ in case alone; the test needs a file system that keeps them apart.
  MakeDir("GAME");
  MakeDir("Game");
  MakeDir("game");
  MakeFile("game/UFO.HST");
  MakeFile("game/ufo.hst");
  // Once "GAME" has matched exactly, the search stays there. The UFO.HST in "game" is not
  // considered, although its name would fit exactly.
  EXPECT_EQ(Resolved("GAME\\UFO.HST"), "GAME/ufo.hst");  // nothing in GAME: lower case
  EXPECT_EQ(Resolved("game\\UFO.HST"), "game/UFO.HST");
  EXPECT_EQ(Resolved("game\\ufo.hst"), "game/ufo.hst");
  EXPECT_EQ(Resolved("Game"), "Game");
}

TEST_F(LinuxDiskTest, ElseTheFirstCaseInsensitiveMatchInByteOrder) {
  // None of the three is spelled "GAME7", so there is no exact match. Capitals have the smaller
  // codes, which puts "Game7" before "gAmE7" and that before "game7". They are made in another
  // order, so the order of creation cannot give the right answer by chance.
  MakeDir("gAmE7");
  MakeDir("game7");
  MakeDir("Game7");  // "G" sorts before "g"
  // The same rule within the directory: "Ufo.Hst" sorts before "uFO.hst" and "ufo.hst" and is
  // therefore the one found.
  MakeFile("Game7/ufo.hst");
  MakeFile("Game7/Ufo.Hst");
  MakeFile("Game7/uFO.hst");
  EXPECT_EQ(Resolved("GAME7\\UFO.HST"), "Game7/Ufo.Hst");
  // The two rules combine: the directory is found by its match, and the file missing in it takes
  // its lower-case name there.
  EXPECT_EQ(Resolved("GAME7\\SHIPXY.HST"), "Game7/shipxy.hst");
  MakeDir("lower");
  MakeFile("lower/jgconfig.hst");
  EXPECT_EQ(Resolved("LOWER\\JGCONFIG.HST"), "lower/jgconfig.hst");
  MakeDir("zone");
  // The letters A and Z in changing case test both ends of the range in which case is ignored.
  MakeFile("zone/Az.a");
  EXPECT_EQ(Resolved("ZONE\\aZ.A"), "zone/Az.a");
}

TEST_F(LinuxDiskTest, DriveLetterAndWildcardsAreRefused) {
  struct Case {
    std::string name;
    int error;
  };
  // A letter and a colon at the start refuse a name whether or not a backslash or anything else
  // follows. A wildcard is refused in a directory's name as well as in the file's.
  const Case cases[] = {
      {"C:\\VGAP\\GAME1\\TAMOR.LOG", err::kDeviceUnavailable},
      {"C:\\TAMOR.LOG", err::kDeviceUnavailable},
      {"z:TAMOR.LOG", err::kDeviceUnavailable},
      {"A:GAME", err::kDeviceUnavailable},
      {"Z:", err::kDeviceUnavailable},
      {"a:", err::kDeviceUnavailable},
      {RunName(dir.path()) + "\\*.HST", err::kBadFileName},
      {RunName(dir.path()) + "\\UFO.HS?", err::kBadFileName},
      {RunName(dir.path()) + "\\G*ME\\TAMOR.LOG", err::kBadFileName},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RunErrorOf([&] { disk.Resolve(c.name); }), c.error) << c.name;
    // A POSIX file name may contain a colon, "*" or "?", so the system itself would create such a
    // file. The refusal has to come before it is asked.
    EXPECT_EQ(RunErrorOf([&] { disk.Open(c.name, OpenMode::kCreateTruncate); }), c.error) << c.name;
  }
}

TEST_F(LinuxDiskTest, OnlyALetterBeforeTheColonIsADrive) {
  // Names relative to the working directory, where none of them exists.
  for (const char* name : {"1:GAME", "@:GAME", "[:GAME", "`:GAME", "{:GAME", "::GAME", "AB:GAME"}) {
    // RunErrorOf gives 0 when nothing was raised.
    EXPECT_EQ(RunErrorOf([&] { disk.Resolve(name); }), 0) << name;
  }
  // The name stays relative and is treated as that of any missing file, hence the lower case.
  EXPECT_EQ(disk.Resolve("1:GAME"), "1:game");
}

TEST_F(LinuxDiskTest, OpenAndRemoveFailuresCarryTheirNumbers) {
  // A directory occupies the log's name, so opening the log must fail even though the name is
  // found.
  MakeDir("TAMOR.LOG");
  const std::string base = RunName(dir.path()) + "\\";
  // Linux allows 255 bytes for one component of a path, so the system refuses this name as too
  // long.
  const std::string too_long(300, 'A');
  EXPECT_EQ(RunErrorOf([&] { disk.Open(base + "NODIR\\TAMOR.LOG", OpenMode::kCreateTruncate); }),
            err::kPathNotFound);
  EXPECT_EQ(RunErrorOf([&] { disk.Open(base + "TAMOR.LOG", OpenMode::kCreateTruncate); }),
            err::kPathFileAccess);
  EXPECT_EQ(RunErrorOf([&] { disk.Open(base + "TAMOR.LOG", OpenMode::kRead); }),
            err::kPathFileAccess);
  // The system answers ENOENT both for a missing file and for a missing directory. The disk has to
  // tell them apart, because callers create a missing file but cannot go on without its directory.
  EXPECT_EQ(RunErrorOf([&] { disk.Open(base + "UFO.HST", OpenMode::kRead); }), err::kFileNotFound);
  EXPECT_EQ(RunErrorOf([&] { disk.Open(base + too_long, OpenMode::kCreateTruncate); }),
            err::kBadFileName);
  EXPECT_EQ(RunErrorOf([&] { disk.Remove(base + "MESSPNT.EXT"); }), err::kFileNotFound);
  EXPECT_EQ(RunErrorOf([&] { disk.Remove(base + "NODIR\\MESSPNT.EXT"); }), err::kPathNotFound);
}

// A locked game directory is listed once, and the list answers for its
// files: each name resolves as it does on a disk that looks at every
// component anew.
TEST_F(LinuxDiskTest, LockedGameDirectoryResolvesAsEveryLookUpDoes) {
  struct Case {
    const char* label;
    std::vector<std::string> entries;  // files of the game directory
  };
  // In the mixed case "Ufo.Hst" has to win as the first in byte order, while in the last case the
  // exact "UFO.HST" wins over "ufo.hst". "messpnt.EXT" and "Messpnt.Ext" are files whose partner
  // is absent; nobody asks for a common spelling here, so MESS.EXT falls back to lower case.
  const Case cases[] = {
      {"empty", {}},
      {"capitals", {"UFO.HST", "TAMOR.LOG", "MESS.EXT", "MESSPNT.EXT"}},
      {"lower", {"ufo.hst", "jgconfig.hst", "mess.ext"}},
      {"mixed, first in byte order", {"Ufo.Hst", "ufo.hst", "uFO.hst", "Mess.Ext", "shipxy.HST"}},
      {"partner only", {"Messpnt.Ext"}},
      {"capitals beside lower", {"UFO.HST", "ufo.hst", "messpnt.EXT"}},
  };
  // X.Y is in none of the directories and shows the answer for a name that has no match in any
  // case.
  const char* names[] = {"TAMOR.LOG", "JGCONFIG.HST", "UFO.HST", "SHIPXY.HST",
                         "MESS.EXT",  "MESSPNT.EXT",  "X.Y"};
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string game = "game" + std::to_string(n++);
    MakeDir(game);
    for (const std::string& entry : c.entries) MakeFile(game + "/" + entry);
    // The directory is made as "game0" and asked for as "GAME0", so locking has to find it without
    // regard to case.
    const std::string game_dir = RunName(dir.path()) + "\\" + AsciiUpperCase(game) + "\\";
    LinuxDisk locked;
    locked.LockDirectory(game_dir);
    // The unlocked disk is the yardstick: it has no list and looks in the directory for each name.
    LinuxDisk plain;
    for (const char* name : names)
      EXPECT_EQ(locked.Resolve(game_dir + name), plain.Resolve(game_dir + name)) << name;
  }
}

// The directory a command used is the one it locks, whatever is put under
// its name meanwhile.
TEST_F(LinuxDiskTest, TheDirectoryUsedIsTheOneLocked) {
  MakeDir("g");
  const std::string game_dir = RunName(dir.path()) + "\\G\\";
  LinuxDisk disk_of_run;
  // Ties the disk to the directory that has the name now. After the rename the same name leads to
  // a new, empty directory, but the lock and the log must go to the first one, by then called
  // "moved".
  disk_of_run.UseDirectory(game_dir);
  ASSERT_EQ(::rename((dir.path() + "/g").c_str(), (dir.path() + "/moved").c_str()), 0);
  MakeDir("g");
  disk_of_run.LockDirectory(game_dir);
  disk_of_run.Close(disk_of_run.Open(game_dir + "TAMOR.LOG", OpenMode::kCreateTruncate));
  EXPECT_TRUE(Exists(dir.path() + "/moved/tamor.log"));
  EXPECT_FALSE(Exists(dir.path() + "/g/tamor.log"));
}

TEST_F(LinuxDiskTest, TheListingFollowsTheRunsOwnCreatesAndDeletes) {
  MakeDir("g");
  // Mixed case on purpose: a file made anew as "Mess.Ext" can be told both from the run's capitals
  // and from the lower-case default.
  MakeFile("g/Mess.Ext");
  MakeFile("g/tamor.log");
  const std::string game_dir = RunName(dir.path()) + "\\G\\";
  LinuxDisk disk_of_run;
  disk_of_run.LockDirectory(game_dir);
  // The message files, spelled alike as a run asks.
  for (LinuxDisk* d : {&disk_of_run, &disk})
    d->SpellAlike(game_dir + "MESS.EXT", game_dir + "MESSPNT.EXT");
  // Deleted by the run: missing for the rest of it.
  EXPECT_TRUE(disk_of_run.RemoveIfExists(game_dir + "TAMOR.LOG"));
  // A second delete finds nothing and says so by its result. Remove, called for the same missing
  // file below, raises an error instead.
  EXPECT_FALSE(disk_of_run.RemoveIfExists(game_dir + "TAMOR.LOG"));
  EXPECT_FALSE(disk_of_run.OpenIfExists(game_dir + "TAMOR.LOG", OpenMode::kReadWrite));
  EXPECT_EQ(RunErrorOf([&] { disk_of_run.Remove(game_dir + "TAMOR.LOG"); }), err::kFileNotFound);
  EXPECT_EQ(RunErrorOf([&] { disk_of_run.Open(game_dir + "TAMOR.LOG", OpenMode::kRead); }),
            err::kFileNotFound);
  // Made by the run: there, under the spelling it was made with.
  disk_of_run.Close(disk_of_run.Open(game_dir + "TAMOR.LOG", OpenMode::kCreateTruncate));
  // The list has to take in the new file, or the next open would report it as missing although it
  // is on the disk.
  EXPECT_TRUE(Exists(dir.path() + "/g/tamor.log"));
  const auto handle = disk_of_run.OpenIfExists(game_dir + "TAMOR.LOG", OpenMode::kReadWrite);
  ASSERT_TRUE(handle);
  disk_of_run.Close(*handle);
  // The pointer file, missing, is spelled as its partner is; once the
  // partner is deleted and made anew, both keep their spelling.
  EXPECT_EQ(Resolved("G\\MESSPNT.EXT"), "g/Messpnt.Ext");
  // The same question as the line before, put to the locked disk, which answers from its list; the
  // fixture's disk has no lock and looks in the directory.
  EXPECT_EQ(disk_of_run.Resolve(game_dir + "MESSPNT.EXT"), dir.path() + "/g/Messpnt.Ext");
  // From here on neither message file is in the directory, so nothing there shows a spelling. It
  // has to come from what the disk remembers.
  EXPECT_TRUE(disk_of_run.RemoveIfExists(game_dir + "MESS.EXT"));
  EXPECT_FALSE(disk_of_run.OpenIfExists(game_dir + "MESS.EXT", OpenMode::kReadWrite));
  const Disk::Handle made = disk_of_run.Open(game_dir + "MESS.EXT", OpenMode::kCreateMissing);
  EXPECT_EQ(disk_of_run.Length(made), 0u);
  const unsigned char text[] = {1, 2, 3};
  disk_of_run.WriteAt(made, 0, text, sizeof text);
  EXPECT_EQ(disk_of_run.Length(made), 3u) << "the length after a write is the system's";
  disk_of_run.Close(made);
  EXPECT_TRUE(Exists(dir.path() + "/g/Mess.Ext"));
  const Disk::Handle again = disk_of_run.Open(game_dir + "MESS.EXT", OpenMode::kReadWrite);
  EXPECT_EQ(disk_of_run.Length(again), 3u) << "the length the open found";
  disk_of_run.Close(again);
}

// A file the run has opened for writing and checked is not checked at its
// later opens; it is when its length is taken, and the system's own refusals
// stand: whatever another process puts in its place, nothing is written to
// anything but a regular, writable file.
TEST_F(LinuxDiskTest, ShortensAFileAndCountsItsSpellings) {
  const std::string game = RunName(dir.path()) + "\\";
  WriteFile(dir.path() + "/mess.ext", "0123456789");
  const Disk::Handle h = disk.Open(game + "MESS.EXT", OpenMode::kReadWrite);
  // The system's ftruncate would lengthen the file to 20 bytes with zeros, so the lengths have to
  // be compared before it is called.
  disk.Truncate(h, 20);  // a file no longer than that is left as it is
  EXPECT_EQ(disk.Length(h), 10U);
  disk.Truncate(h, 4);
  EXPECT_EQ(disk.Length(h), 4U);
  disk.Close(h);
  EXPECT_EQ(ReadFile(dir.path() + "/mess.ext"), "0123");

  // The number follows the directory and not the request: the text file is there in one spelling,
  // its partner in none, and asking does not create it.
  EXPECT_EQ(disk.Spellings(game + "MESS.EXT").size(), 1U);
  EXPECT_EQ(disk.Spellings(game + "MESSPNT.EXT").size(), 0U);

  const Disk::Handle read_only = disk.Open(game + "MESS.EXT", OpenMode::kRead);
  // Not open for writing: the system refuses (EINVAL), as a write it cannot make.
  EXPECT_EQ(RunErrorOf([&] { disk.Truncate(read_only, 0); }), err::kDeviceFailure);
  disk.Close(read_only);
  EXPECT_EQ(ReadFile(dir.path() + "/mess.ext"), "0123");
}

// A first open and length check the file, then something else is put in its place. The second use
// must end with the same error whichever step notices the change: the open, the length, the read
// or the write.
TEST_F(LinuxDiskTest, AFileReplacedAfterItsCheckIsRefusedBeforeAnyWrite) {
  struct Case {
    const char* label;
    // The lambdas of the table capture nothing and so convert to this plain pointer. They return
    // nothing, which ASSERT requires.
    void (*replace)(const std::string& path);
  };
  const Case cases[] = {
      {"made read-only",
       [](const std::string& path) { ASSERT_EQ(::chmod(path.c_str(), 0444), 0); }},
      {"a FIFO",
       [](const std::string& path) {
         // A FIFO would accept the name, but bytes written to it go to whichever process reads its
         // other end.
         ASSERT_EQ(::unlink(path.c_str()), 0);
         ASSERT_EQ(::mkfifo(path.c_str(), 0666), 0);
       }},
      {"a directory",
       [](const std::string& path) {
         ASSERT_EQ(::unlink(path.c_str()), 0);
         ASSERT_EQ(::mkdir(path.c_str(), 0755), 0);
       }},
      {"a link",
       [](const std::string& path) {
         // The file moves to ".old" and the link leads there, so a write through the link would
         // change the bytes compared at the end.
         ASSERT_EQ(::rename(path.c_str(), (path + ".old").c_str()), 0);
         ASSERT_EQ(::symlink((path + ".old").c_str(), path.c_str()), 0);
       }},
      {"a hard link",
       [](const std::string& path) {
         // Both names now belong to one regular, writable file. Its link count is what sets it
         // apart from the file that was checked.
         ASSERT_EQ(::rename(path.c_str(), (path + ".old").c_str()), 0);
         ASSERT_EQ(::link((path + ".old").c_str(), path.c_str()), 0);
       }},
  };
  int n = 0;
  // The text file's length is taken at every post, the pointer file's never.
  for (const char* file : {"MESS.EXT", "MESSPNT.EXT"}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(file) + ", " + c.label);
      const std::string game = "g" + std::to_string(n++);
      // Asking for the length is one occasion on which the file is checked again. The pointer file
      // goes without it, so its refusal has to come from the open, the read or the write.
      const bool takes_length = std::string(file) == "MESS.EXT";
      const std::string path = dir.path() + "/" + game + "/" + AsciiLowerCase(file);
      MakeDir(game);
      WriteFile(path, "0123");
      const std::string game_dir = RunName(dir.path()) + "\\" + AsciiUpperCase(game) + "\\";
      LinuxDisk disk_of_run;
      disk_of_run.LockDirectory(game_dir);
      // This is the check that the replacement afterwards puts out of date.
      const Disk::Handle first = disk_of_run.Open(game_dir + file, OpenMode::kReadWrite);
      EXPECT_EQ(disk_of_run.Length(first), 4u);
      disk_of_run.Close(first);
      c.replace(path);
      const int error = RunErrorOf([&] {
        const Disk::Handle again = disk_of_run.Open(game_dir + file, OpenMode::kReadWrite);
        // A refusal after the open still closes the handle before the exception goes on to
        // RunErrorOf. If the open itself refuses, there is no handle to close.
        try {
          if (takes_length) disk_of_run.Length(again);
          unsigned char count[2];
          disk_of_run.ReadAt(again, 0, count, sizeof count);
          const unsigned char text[] = {'x'};
          // Offset 4 is the end of "0123", so a write that got through would leave "0123x" behind.
          disk_of_run.WriteAt(again, 4, text, sizeof text);
        } catch (...) {
          disk_of_run.Close(again);
          throw;
        }
        disk_of_run.Close(again);
      });
      EXPECT_EQ(error, err::kPathFileAccess);
      // For these two the first file was deleted, so no bytes are left to compare.
      if (std::string(c.label) != "a FIFO" && std::string(c.label) != "a directory") {
        // The two kinds of link left the first file under ".old"; the read-only file kept its
        // name.
        const bool moved = std::string(c.label) != "made read-only";
        EXPECT_EQ(ReadFile(moved ? path + ".old" : path), "0123");
      }
    }
  }
}

// What a directory holds, for telling that nothing in it changed: each
// entry's kind, bytes and number of links.
std::string Contents(const std::string& path) {
  std::string out;
  DIR* d = ::opendir(path.c_str());
  // A directory that cannot be opened gives a text of its own and cannot pass for an empty one.
  if (d == nullptr) return "<none>";
  std::vector<std::string> names;
  while (dirent* e = ::readdir(d)) names.emplace_back(e->d_name);
  ::closedir(d);
  // readdir promises no order, so the names are sorted to make two listings comparable.
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    struct stat st;
    // Without skipping "." and ".." the recursion below would not end. lstat describes a link
    // itself and not what it leads to.
    if (name == "." || name == ".." || ::lstat((path + "/" + name).c_str(), &st) != 0) continue;
    // The mode covers both the kind and the permissions, and the link count shows a hard link
    // added or removed.
    out += name + " " + std::to_string(st.st_mode) + " " + std::to_string(st.st_nlink) + " ";
    // The kind is tested first because opening a FIFO for reading would wait for a writer.
    if (S_ISREG(st.st_mode)) out += ReadFile(path + "/" + name);
    if (S_ISDIR(st.st_mode)) out += "{" + Contents(path + "/" + name) + "}";
    out += "\n";
  }
  return out;
}

// The diagnostic line of what an operation raises; "" when it goes ahead.
template <typename Operation>
std::string Outcome(Operation&& operation) {
  // Comparing the whole line is stricter than comparing error numbers, as the line also names the
  // file. An exception of another type is not caught and fails the test.
  try {
    operation();
  } catch (const RunError& e) {
    return DiagnosticLine(e);
  }
  return "";
}

// CheckOpen and CheckRemove give what the open or the delete gives, on the
// same file, and change nothing.
TEST_F(LinuxDiskTest, ChecksRaiseWhatTheOperationRaisesAndChangeNothing) {
  // A list of its own beside OpenMode, because a delete has no mode.
  enum Op { kOpenReadWrite, kOpenCreateMissing, kOpenCreateTruncate, kRemove };
  struct Case {
    const char* label;
    Op op;
    void (*make)(const std::string& file);  // makes the file at this path (or not)
    // The default serves nearly all cases; one case names a directory that does not exist.
    const char* name = "MESS.EXT";
  };
  const auto regular = [](const std::string& f) { WriteFile(f, "0123"); };
  const auto read_only = [](const std::string& f) {
    WriteFile(f, "0123");
    ASSERT_EQ(::chmod(f.c_str(), 0444), 0);
  };
  const auto hard_link = [](const std::string& f) {
    // The bytes also stand under a second name in the same directory, so a change made through the
    // link shows in the listing.
    WriteFile(f + ".other", "0123");
    ASSERT_EQ(::link((f + ".other").c_str(), f.c_str()), 0);
  };
  const auto symbolic_link = [](const std::string& f) {
    WriteFile(f + ".other", "0123");
    ASSERT_EQ(::symlink((f + ".other").c_str(), f.c_str()), 0);
  };
  const auto fifo = [](const std::string& f) { ASSERT_EQ(::mkfifo(f.c_str(), 0666), 0); };
  const auto directory = [](const std::string& f) { ASSERT_EQ(::mkdir(f.c_str(), 0755), 0); };
  const auto missing = [](const std::string&) {};
  // The same kind of file goes to several operations because their rules differ: a symbolic link
  // is refused when opened for reading and writing, but replaced when the file is made anew.
  const Case cases[] = {
      {"a file", kOpenReadWrite, regular},
      {"read-only", kOpenReadWrite, read_only},
      {"a hard link", kOpenReadWrite, hard_link},
      {"a link", kOpenReadWrite, symbolic_link},
      {"a FIFO", kOpenReadWrite, fifo},
      {"a directory", kOpenReadWrite, directory},
      {"missing", kOpenReadWrite, missing},
      {"made", kOpenCreateMissing, missing},
      {"made in no directory", kOpenCreateMissing, missing, "NODIR\\MESS.EXT"},
      {"a file made anew", kOpenCreateTruncate, regular},
      {"a link made anew", kOpenCreateTruncate, symbolic_link},
      {"a hard link made anew", kOpenCreateTruncate, hard_link},
      {"read-only made anew", kOpenCreateTruncate, read_only},
      {"a FIFO made anew", kOpenCreateTruncate, fifo},
      {"a file deleted", kRemove, regular},
      {"a link deleted", kRemove, symbolic_link},
      {"read-only deleted", kRemove, read_only},
      {"a hard link deleted", kRemove, hard_link},
      {"a directory deleted", kRemove, directory},
      {"missing deleted", kRemove, missing},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Element 0 takes the outcome of the check, element 1 that of the operation itself.
    std::string outcome[2];
    for (const bool checking : {true, false}) {
      // Check and operation each get a new directory with the same contents, since the operation
      // may replace or delete its file.
      const std::string game = "g" + std::to_string(n++);
      MakeDir(game);
      c.make(dir.path() + "/" + game + "/mess.ext");
      const std::string game_dir = RunName(dir.path()) + "\\" + AsciiUpperCase(game) + "\\";
      const std::string name = game_dir + c.name;
      // Taken before the directory is locked, so the comparison covers the lock as well as the
      // check.
      const std::string before = Contents(dir.path() + "/" + game);
      LinuxDisk disk_of_run;
      disk_of_run.LockDirectory(game_dir);
      // For a delete this comes out as kCreateTruncate, but the delete takes no mode and does not
      // use it.
      const OpenMode mode = c.op == kOpenReadWrite       ? OpenMode::kReadWrite
                            : c.op == kOpenCreateMissing ? OpenMode::kCreateMissing
                                                         : OpenMode::kCreateTruncate;
      outcome[checking ? 0 : 1] = Outcome([&] {
        if (checking) {
          if (c.op == kRemove) {
            disk_of_run.CheckRemove(name);
          } else {
            disk_of_run.CheckOpen(name, mode, false);
          }
        } else if (c.op == kRemove) {
          disk_of_run.Remove(name);
        } else if (auto h = disk_of_run.OpenIfExists(name, mode)) {
          // A missing file opened for reading and writing yields no handle and no error, which
          // leaves nothing to close.
          disk_of_run.Close(*h);
        }
      });
      if (checking) {
        EXPECT_EQ(Contents(dir.path() + "/" + game), before) << "the check changed it";
      }
      // The paths differ by the directory alone.
      const std::string own = dir.path() + "/" + game;
      for (std::string& line : outcome) {
        // The messages contain the path, and "g0" against "g1" would make equal ones differ. The
        // loop goes over both elements in each pass; one that is still empty or already changed
        // has no match and stays as it is.
        if (auto at = line.find(own); at != std::string::npos) line.replace(at, own.size(), "G");
      }
    }
    EXPECT_EQ(outcome[0], outcome[1]);
  }
}

// The fast path of the listing switched off changes nothing a run does: the
// same files, spelled alike, with the same bytes, and the same refusals.
TEST_F(LinuxDiskTest, TheFastPathsSwitchedOffChangeNothing) {
  struct Game {
    const char* label;
    std::vector<std::pair<const char*, std::string>> files;
  };
  // Leftover, missing and doubled files are the situations in which a remembered listing could
  // answer differently from a fresh look at the directory.
  const Game games[] = {
      {"a stale index beside an empty text file in capitals",
       {{"MESS.EXT", ""}, {"MESSPNT.EXT", std::string(18, '\x01')}}},
      {"texts of another case, no index", {{"Mess.Ext", "old texts"}}},
      {"nothing yet", {}},
      {"two spellings", {{"mess.ext", "a"}, {"MESS.EXT", "b"}}},
      {"a hard link", {{"mess.ext", "a"}, {"messpnt.ext", std::string(2, '\0')}}},
  };
  int n = 0;
  for (const Game& game : games) {
    SCOPED_TRACE(game.label);
    std::string outcomes[2];
    for (int paths = 0; paths < 2; ++paths) {
      const std::string dir_name = "g" + std::to_string(n++);
      MakeDir(dir_name);
      const std::string dir_path = dir.path() + "/" + dir_name;
      for (const auto& [name, bytes] : game.files) WriteFile(dir_path + "/" + name, bytes);
      if (std::string(game.label) == "a hard link") {
        // The extra name gives the text file a link count of 2 before the run begins.
        ASSERT_EQ(::link((dir_path + "/mess.ext").c_str(), (dir_path + "/other").c_str()), 0);
      }
      const std::string game_dir = RunName(dir.path()) + "\\" + AsciiUpperCase(dir_name) + "\\";
      // The first pass has the fast path on, the second has it off.
      LinuxDisk disk_of_run("", kLockWait, LinuxDisk::FastPaths{paths == 0});
      const MessageFiles files = MessageFilesIn(Text(game_dir));
      std::string& outcome = outcomes[paths];
      outcome = Outcome([&] {
        // If one of these steps raises an error, its line becomes the outcome and the remaining
        // steps are left out, in both passes alike.
        disk_of_run.LockDirectory(game_dir);
        RequireOneSpellingEach(disk_of_run, files);
        for (int race = 1; race <= 3; ++race) {
          // The second and third post meet files that an earlier post has made or changed, so the
          // disk's knowledge of its own writes is tested too.
          PostMessageBytes(disk_of_run, files, race, "text " + std::to_string(race));
        }
      });
      const std::string own = dir_path;
      if (auto at = outcome.find(own); at != std::string::npos)
        outcome.replace(at, own.size(), "G");
      // With the listing added, two passes that raise the same error but leave different files
      // still count as different.
      outcome += "\n" + Contents(dir_path);
    }
    EXPECT_EQ(outcomes[1], outcomes[0]);
  }
}

TEST_F(LinuxDiskTest, SpellingsAreEveryCaseOfTheName) {
  MakeDir("g");
  // "mess.ex" is the beginning of the name and not a spelling of it, so it must not be listed.
  for (const char* name : {"mess.ext", "MESS.EXT", "Mess.ext", "messpnt.ext", "mess.ex"}) {
    MakeFile(std::string("g/") + name);
  }
  const std::string game_dir = RunName(dir.path()) + "\\G\\";
  const std::string g = dir.path() + "/g/";
  // Without the lock the disk reads the directory, with it the list answers; the result has to be
  // the same.
  for (const bool locked : {false, true}) {
    LinuxDisk disk_of_run;
    if (locked) disk_of_run.LockDirectory(game_dir);
    // The order is that of the bytes: "M" before "m", and "ME" before "Me" because E is 0x45 and e
    // is 0x65.
    EXPECT_EQ(disk_of_run.Spellings(game_dir + "MESS.EXT"),
              (std::vector<std::string>{g + "MESS.EXT", g + "Mess.ext", g + "mess.ext"}));
    EXPECT_EQ(disk_of_run.Spellings(game_dir + "MESSPNT.EXT"),
              std::vector<std::string>{g + "messpnt.ext"});
    EXPECT_EQ(disk_of_run.Spellings(game_dir + "UFO.HST"), std::vector<std::string>{});
  }
}

// The run's name of a path: "\\" for "/", in capitals, as the run forms it.
std::string UpperRunName(const std::string& path) {
  // The whole path goes into capitals, the temporary directory's part included, so it can be
  // resolved only by matching names on the way.
  std::string name = RunName(path);
  for (char& c : name) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return name;
}

TEST_F(LinuxDiskTest, TheGameDirectoryAsTypedComesFirst) {
  MakeDir("game7");
  MakeDir("GAME7");
  MakeDir("Game7");
  MakeDir("Game7/Sub");
  // The run's name is the same in each pass; what was typed is the one difference and has to
  // choose among three directories that all fit.
  for (const std::string typed : {"game7", "GAME7", "Game7"}) {
    LinuxDisk typed_disk(dir.path() + "/" + typed + "\\");
    const std::string name = UpperRunName(dir.path() + "/GAME7/TAMOR.LOG");
    EXPECT_EQ(typed_disk.Resolve(name), dir.path() + "/" + typed + "/tamor.log") << typed;
  }
  // Typed, then capitals, then case-insensitively: "gAmE7" is not there.
  LinuxDisk typo(dir.path() + "/gAmE7\\");
  EXPECT_EQ(typo.Resolve(UpperRunName(dir.path() + "/GAME7/UFO.HST")),
            dir.path() + "/GAME7/ufo.hst");
  // "Game7" is found as typed. For the next part neither "sub" nor "SUB" exists, so the match
  // without regard to case gives "Sub". The typed path may lack a backslash at its end.
  LinuxDisk deeper(dir.path() + "/Game7/sub");
  EXPECT_EQ(deeper.Resolve(UpperRunName(dir.path() + "/GAME7/SUB/UFO.HST")),
            dir.path() + "/Game7/Sub/ufo.hst");
  // A name outside the typed directory is matched as before.
  EXPECT_EQ(typo.Resolve(UpperRunName(dir.path() + "/GAME8/UFO.HST")),
            dir.path() + "/GAME8/ufo.hst");
}

TEST_F(LinuxDiskTest, AMissingMessageFileIsSpelledAsItsPartnerOnlyWhereAskedTo) {
  // Only a pair that is asked for: a disk told of none spells it as any file.
  MakeFile("Mess.Ext");
  LinuxDisk none;
  EXPECT_EQ(none.Resolve(RunName(dir.path()) + "\\MESSPNT.EXT"), dir.path() + "/messpnt.ext");
}

TEST_F(LinuxDiskTest, AMissingMessageFileIsSpelledAsItsPartner) {
  struct Case {
    const char* partner;  // the file that exists
    const char* missing;  // the run's name of the other
    const char* spelled;
  };
  // The case of the partner carries over: capitals give capitals, and "Mess.Ext" gives
  // "Messpnt.Ext". UFO.HST is not the partner, so its capitals have no effect and the missing file
  // is spelled in lower case.
  const Case cases[] = {
      {"MESSPNT.EXT", "MESS.EXT", "MESS.EXT"}, {"MESS.EXT", "MESSPNT.EXT", "MESSPNT.EXT"},
      {"messpnt.ext", "MESS.EXT", "mess.ext"}, {"Mess.Ext", "MESSPNT.EXT", "Messpnt.Ext"},
      {"Messpnt.Ext", "MESS.EXT", "Mess.Ext"}, {"UFO.HST", "MESS.EXT", "mess.ext"},
  };
  for (const Case& c : cases) {
    // Each case needs an empty directory, as a file left by the one before could serve as partner
    // or as a match.
    TempDir fresh;
    WriteFile(fresh.path() + "/" + c.partner, "x");
    LinuxDisk one;
    const std::string game_dir = RunName(fresh.path()) + "\\";
    one.SpellAlike(game_dir + "MESS.EXT", game_dir + "MESSPNT.EXT");
    EXPECT_EQ(one.Resolve(game_dir + c.missing), fresh.path() + "/" + c.spelled)
        << c.partner << " beside " << c.missing;
  }
}

TEST_F(LinuxDiskTest, AFileDeletedAndMadeAnewKeepsItsSpelling) {
  MakeFile("TAMOR.LOG");
  const std::string name = RunName(dir.path()) + "\\TAMOR.LOG";
  // After the delete no file shows the spelling any more, so the disk has to remember it. A file
  // it knew nothing of would be made as "tamor.log".
  disk.Remove(name);
  disk.Close(disk.Open(name, OpenMode::kCreateTruncate));
  EXPECT_TRUE(::access((dir.path() + "/TAMOR.LOG").c_str(), F_OK) == 0);
  // Looking for the other spelling as well makes sure that no second file was made.
  EXPECT_FALSE(::access((dir.path() + "/tamor.log").c_str(), F_OK) == 0);
}

TEST_F(LinuxDiskTest, ReadOnlyFilesAndLinksAreNeitherDeletedNorWritten) {
  const std::string base = RunName(dir.path()) + "\\";
  MakeFile("ro.ext");
  ASSERT_EQ(::chmod((dir.path() + "/ro.ext").c_str(), 0444), 0);
  // This link leads to the read-only file, the next one to a name that does not exist.
  ASSERT_EQ(::symlink((dir.path() + "/ro.ext").c_str(), (dir.path() + "/link.ext").c_str()), 0);
  ASSERT_EQ(::symlink((dir.path() + "/none").c_str(), (dir.path() + "/dangling.ext").c_str()), 0);
  for (const char* file : {"RO.EXT", "LINK.EXT", "DANGLING.EXT"}) {
    EXPECT_EQ(RunErrorOf([&] { disk.Remove(base + file); }), err::kPathFileAccess) << file;
    // Opened through the dangling link, kCreateMissing would create the link's target. The refusal
    // must therefore come from the link itself.
    for (OpenMode mode : {OpenMode::kReadWrite, OpenMode::kCreateMissing}) {
      EXPECT_EQ(RunErrorOf([&] { disk.Open(base + file, mode); }), err::kPathFileAccess) << file;
    }
  }
  // Replacing a file needs permission on its directory alone, so the file's own read-only state
  // has to be checked to get this refusal.
  EXPECT_EQ(RunErrorOf([&] { disk.Open(base + "RO.EXT", OpenMode::kCreateTruncate); }),
            err::kPathFileAccess);
  EXPECT_EQ(testing::ReadFile(dir.path() + "/ro.ext"), "x");
  // A link is read through; a dangling one is a missing file.
  disk.Close(disk.Open(base + "LINK.EXT", OpenMode::kRead));
  EXPECT_EQ(RunErrorOf([&] { disk.Open(base + "DANGLING.EXT", OpenMode::kRead); }),
            err::kFileNotFound);
  // Made anew, a link is replaced by the new file; its target stays.
  disk.Close(disk.Open(base + "DANGLING.EXT", OpenMode::kCreateTruncate));
  struct stat st;
  // stat would follow a link and could not tell it from a regular file in its place.
  ASSERT_EQ(::lstat((dir.path() + "/dangling.ext").c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  // Had the open gone through the link, "none" would now exist.
  EXPECT_NE(::access((dir.path() + "/none").c_str(), F_OK), 0);
}

TEST_F(LinuxDiskTest, ASecondLockWaitsThenGivesUpWith70) {
  const std::string game = RunName(dir.path()) + "\\";
  // Held by a pointer so that the first disk, and its lock with it, can be ended in the middle of
  // the test.
  auto first = std::make_unique<LinuxDisk>();
  first->LockDirectory(game);
  LinuxDisk second("", std::chrono::milliseconds(300));
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(RunErrorOf([&] { second.LockDirectory(game); }), err::kPermissionDenied);
  // Only the lower bound is checked: a busy machine may take longer, but less would mean that the
  // disk gave up before its time.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300));
  first.reset();  // the lock goes with its disk
  // The same disk tries again, so a lock that was refused must leave it usable.
  EXPECT_EQ(RunErrorOf([&] { second.LockDirectory(game); }), 0);
  EXPECT_EQ(RunErrorOf([&] { LinuxDisk().LockDirectory(RunName(dir.path()) + "\\NODIR\\"); }),
            err::kPathNotFound);
}

TEST(RunErrorForErrno, SystemErrorsToRunErrorNumbers) {
  struct Case {
    int system_error;
    DiskOp op;
    int error;
  };
  // The operation has a say in the number: a full disk is 67 at an open but 61 at a write, while
  // EACCES is 75 and EROFS 70 at both. ENOENT gives 76, path not found; that a file is missing
  // from an existing directory cannot be told from the system's error alone.
  const Case cases[] = {
      {ENOENT, DiskOp::kOpen, 76},
      {ENOTDIR, DiskOp::kOpen, 76},
      {EACCES, DiskOp::kOpen, 75},
      {EPERM, DiskOp::kOpen, 75},
      {EISDIR, DiskOp::kOpen, 75},
      {EACCES, DiskOp::kWrite, 75},
      {EROFS, DiskOp::kOpen, 70},
      {EBUSY, DiskOp::kOpen, 70},
      {ETXTBSY, DiskOp::kOpen, 70},
      {EROFS, DiskOp::kWrite, 70},
      {ENAMETOOLONG, DiskOp::kOpen, 64},
      {EINVAL, DiskOp::kOpen, 64},
      {ENAMETOOLONG, DiskOp::kRemove, 64},
      {EINVAL, DiskOp::kRemove, 64},
      {EMFILE, DiskOp::kOpen, 67},
      {ENFILE, DiskOp::kOpen, 67},
      {ENOSPC, DiskOp::kOpen, 67},
      {ENOSPC, DiskOp::kWrite, 61},
      {EFBIG, DiskOp::kWrite, 61},
      {EIO, DiskOp::kWrite, 57},
      {EIO, DiskOp::kRead, 57},
      {EIO, DiskOp::kOpen, 57},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RunErrorForErrno(c.system_error, c.op), c.error)
        << "errno " << c.system_error << ", op " << static_cast<int>(c.op);
  }
}

}  // namespace
}  // namespace tamor
