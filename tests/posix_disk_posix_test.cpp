// How the run's names reach a POSIX disk, and its system errors' numbers.
#include "platform/posix_disk.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <string>

#include "run/run_error.h"
#include "support/temp_files.h"
#include "support/run_error_of.h"

namespace tamor {
namespace {

using testing::RunErrorOf;
using testing::TempDir;
using testing::WriteFile;

// A run's name for a path of this system: "/" written as "\".
std::string RunName(std::string path) {
  // Works on the by-value copy, so the caller keeps its own path with slashes.
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  return path;
}

// Each test gets a fresh temporary directory and its own disk. Names go in as a run would write
// them, with backslashes, and the answers are compared as paths below that directory, so the
// directory's own name stays out of the expectations.
class PosixDiskTest : public ::testing::Test {
 protected:
  // Makes one level only, so parents must be made first. A failed ASSERT leaves this helper but
  // not the test that called it.
  void MakeDir(const std::string& relative) {
    ASSERT_EQ(::mkdir((dir.path() + "/" + relative).c_str(), 0755), 0) << relative;
  }
  void MakeFile(const std::string& relative) { WriteFile(dir.path() + "/" + relative, "x"); }
  // The resolved path below the temporary directory.
  std::string Resolved(const std::string& run_name_below) {
    const std::string path = disk.Resolve(RunName(dir.path()) + "\\" + run_name_below);
    const std::string prefix = dir.path() + "/";
    // A path that leaves the directory comes back marked, so the comparison in the test fails and
    // shows the whole path.
    if (path.compare(0, prefix.size(), prefix) != 0) return "outside: " + path;
    return path.substr(prefix.size());
  }

  TempDir dir;
  PosixDisk disk;
};

TEST_F(PosixDiskTest, BackslashesBecomeSlashes) {
  EXPECT_EQ(disk.Resolve("\\"), "/");  // GameDir of an empty command line
  // Only the last component is folded to lower case; the missing directory before it keeps its
  // capitals.
  EXPECT_EQ(disk.Resolve("\\NO-SUCH-TAMOR-DIR\\TAMOR.LOG"), "/NO-SUCH-TAMOR-DIR/tamor.log");
  EXPECT_EQ(Resolved("abc"), "abc");
  // Components that exist in no case: the file's name in lower case, the
  // directories on the way as given.
  EXPECT_EQ(Resolved("GAME\\SUB\\TAMOR.LOG"), "GAME/SUB/tamor.log");
}

TEST_F(PosixDiskTest, MissingFileTakesTheLowerCaseName) {
  EXPECT_EQ(Resolved("TAMOR.LOG"), "tamor.log");
  EXPECT_EQ(Resolved("MESSPNT.EXT"), "messpnt.ext");
  // The byte C4 is a capital letter in some 8-bit character sets, and must pass through unchanged.
  EXPECT_EQ(Resolved("Ufo_1-\xC4.HST"), "ufo_1-\xC4.hst");  // only A to Z fold
  EXPECT_EQ(Resolved("ZONE.AZ"), "zone.az");                 // both ends of A to Z
  EXPECT_EQ(Resolved("@[`{.Z"), "@[`{.z");                   // their neighbours stay
}

// The three directories differ only in case, so this test needs a file system that tells them
// apart; elsewhere the second MakeDir fails.
TEST_F(PosixDiskTest, ExactMatchComesFirst) {
  MakeDir("GAME");
  MakeDir("Game");
  MakeDir("game");
  MakeFile("game/UFO.HST");
  MakeFile("game/ufo.hst");
  // The exact match GAME settles the directory, although game holds a UFO.HST. Each component is
  // decided in turn, with no return to another directory that would suit the file better.
  EXPECT_EQ(Resolved("GAME\\UFO.HST"), "GAME/ufo.hst");  // nothing in GAME: lower case
  EXPECT_EQ(Resolved("game\\UFO.HST"), "game/UFO.HST");
  EXPECT_EQ(Resolved("game\\ufo.hst"), "game/ufo.hst");
  EXPECT_EQ(Resolved("Game"), "Game");
}

// None of the names asked for exists in exactly that case, so the choice falls to byte order, not
// to the order in which the entries were made.
TEST_F(PosixDiskTest, ElseTheFirstCaseInsensitiveMatchInByteOrder) {
  MakeDir("gAmE7");
  MakeDir("game7");
  MakeDir("Game7");  // "G" sorts before "g"
  MakeFile("Game7/ufo.hst");
  MakeFile("Game7/Ufo.Hst");
  MakeFile("Game7/uFO.hst");
  // Capitals sort before small letters, so Game7 comes before gAmE7 and game7, and Ufo.Hst before
  // uFO.hst and ufo.hst.
  EXPECT_EQ(Resolved("GAME7\\UFO.HST"), "Game7/Ufo.Hst");
  // The directory is still matched without regard to case when the file is missing, and only the
  // file's name falls back to lower case.
  EXPECT_EQ(Resolved("GAME7\\SHIPXY.HST"), "Game7/shipxy.hst");
  MakeDir("lower");
  MakeFile("lower/jgconfig.hst");
  EXPECT_EQ(Resolved("LOWER\\JGCONFIG.HST"), "lower/jgconfig.hst");
  MakeDir("zone");
  MakeFile("zone/Az.a");
  // The name found on the disk is returned in its own case, not in the case asked for.
  EXPECT_EQ(Resolved("ZONE\\aZ.A"), "zone/Az.a");
}

// The refusal covers a drive with a path, with a bare name and with nothing after it, in either
// case of the letter, and a wildcard in a directory as well as in the file's name.
TEST_F(PosixDiskTest, DriveLetterAndWildcardsAreRefused) {
  struct Case {
    std::string name;
    int error;
  };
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
    // Open must give the same error as Resolve, even in the mode that would otherwise create the
    // file.
    EXPECT_EQ(RunErrorOf([&] { disk.Open(c.name, OpenMode::kCreateTruncate); }), c.error)
        << c.name;
  }
}

TEST_F(PosixDiskTest, OnlyALetterBeforeTheColonIsADrive) {
  // Names relative to the working directory, where none of them exists.
  for (const char* name : {"1:GAME", "@:GAME", "[:GAME", "`:GAME", "{:GAME", "::GAME", "AB:GAME"}) {
    EXPECT_EQ(RunErrorOf([&] { disk.Resolve(name); }), 0) << name;
  }
  // The colon is an ordinary character here, so the whole name is one missing file and is folded.
  EXPECT_EQ(disk.Resolve("1:GAME"), "1:game");
}

TEST_F(PosixDiskTest, OpenAndRemoveFailuresCarryTheirNumbers) {
  // A directory in the place of the log makes opening it as a file fail.
  MakeDir("TAMOR.LOG");
  const std::string base = RunName(dir.path()) + "\\";
  // Longer than the 255 bytes that common file systems allow for one name.
  const std::string too_long(300, 'A');
  EXPECT_EQ(RunErrorOf([&] { disk.Open(base + "NODIR\\TAMOR.LOG", OpenMode::kCreateTruncate); }),
            err::kPathNotFound);
  EXPECT_EQ(RunErrorOf([&] { disk.Open(base + "TAMOR.LOG", OpenMode::kCreateTruncate); }),
            err::kPathFileAccess);
  // POSIX itself lets a directory be opened for reading, so this case has to be refused as well as
  // the one for writing.
  EXPECT_EQ(RunErrorOf([&] { disk.Open(base + "TAMOR.LOG", OpenMode::kRead); }),
            err::kPathFileAccess);
  // The directory exists and only the file is missing, which has a different number from the
  // missing directory above.
  EXPECT_EQ(RunErrorOf([&] { disk.Open(base + "UFO.HST", OpenMode::kRead); }),
            err::kFileNotFound);
  EXPECT_EQ(RunErrorOf([&] { disk.Open(base + too_long, OpenMode::kCreateTruncate); }),
            err::kBadFileName);
  // Removing keeps the same distinction between a missing file and a missing directory.
  EXPECT_EQ(RunErrorOf([&] { disk.Remove(base + "MESSPNT.EXT"); }), err::kFileNotFound);
  EXPECT_EQ(RunErrorOf([&] { disk.Remove(base + "NODIR\\MESSPNT.EXT"); }), err::kPathNotFound);
}

// The number depends on the operation as well as on the system error: ENOSPC gives 67 on opening
// but 61 on writing, while EIO gives 57 for opening, reading and writing alike.
TEST(RunErrorForErrno, SystemErrorsToRunErrorNumbers) {
  struct Case {
    int system_error;
    DiskOp op;
    int error;
  };
  const Case cases[] = {
      {ENOENT, DiskOp::kOpen, 76},       {ENOTDIR, DiskOp::kOpen, 76},
      {EACCES, DiskOp::kOpen, 75},       {EPERM, DiskOp::kOpen, 75},
      {EISDIR, DiskOp::kOpen, 75},       {EACCES, DiskOp::kWrite, 75},
      {EROFS, DiskOp::kOpen, 70},        {EBUSY, DiskOp::kOpen, 70},
      {ETXTBSY, DiskOp::kOpen, 70},      {EROFS, DiskOp::kWrite, 70},
      {ENAMETOOLONG, DiskOp::kOpen, 64}, {EINVAL, DiskOp::kOpen, 64},
      {ENAMETOOLONG, DiskOp::kRemove, 64}, {EINVAL, DiskOp::kRemove, 64},
      {EMFILE, DiskOp::kOpen, 67},       {ENFILE, DiskOp::kOpen, 67},
      {ENOSPC, DiskOp::kOpen, 67},       {ENOSPC, DiskOp::kWrite, 61},
      {EFBIG, DiskOp::kWrite, 61},       {EIO, DiskOp::kWrite, 57},
      {EIO, DiskOp::kRead, 57},          {EIO, DiskOp::kOpen, 57},
  };
  for (const Case& c : cases) {
    // The message names both inputs, since the same errno stands in several rows.
    EXPECT_EQ(RunErrorForErrno(c.system_error, c.op), c.error)
        << "errno " << c.system_error << ", op " << static_cast<int>(c.op);
  }
}

}  // namespace
}  // namespace tamor
