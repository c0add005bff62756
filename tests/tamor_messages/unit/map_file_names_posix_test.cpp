// The file made beside a map that --force replaces: each name tried in
// turn, and when every one is taken, a failure that leaves the old map, the
// files of those names and the process's descriptors as they were.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/map_file.h"
#include "support/temp_files.h"

namespace tamor {
namespace {

namespace fs = std::filesystem;
using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

std::string Beside(const std::string& path, int attempt) {
  return path + ".new-" + std::to_string(::getpid()) + "-" + std::to_string(attempt);
}

// What descriptor 0 is: its device and inode, or "closed".
std::string StandardInput() {
  struct stat st {};
  if (::fstat(0, &st) != 0) return "closed";
  return std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
}

TEST(MapFileNames, EveryNameBesideTakenFailsAndChangesNothing) {
  TempDir dir;
  const std::string path = dir.path() + "/map.svg";
  WriteFile(path, "mine");
  for (int k = 0; k < 100; ++k) WriteFile(Beside(path, k), "theirs " + std::to_string(k));
  const std::string input = StandardInput();

  const auto failure = WriteMapFile(path, "new map", true);
  ASSERT_TRUE(failure.has_value());
  EXPECT_EQ(failure->reason, "File exists");
  EXPECT_EQ(ReadFile(path), "mine");
  for (int k = 0; k < 100; ++k) {
    EXPECT_EQ(ReadFile(Beside(path, k)), "theirs " + std::to_string(k)) << k;
  }
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 101);
  EXPECT_EQ(StandardInput(), input) << "descriptor 0 was written or closed";
}

TEST(MapFileNames, TheFirstFreeNameIsUsedAndGoes) {
  for (const int taken : {1, 99}) {
    SCOPED_TRACE(std::to_string(taken) + " names taken");
    TempDir dir;
    const std::string path = dir.path() + "/map.svg";
    WriteFile(path, "mine");
    for (int k = 0; k < taken; ++k) WriteFile(Beside(path, k), "theirs");
    EXPECT_EQ(WriteMapFile(path, "new map", true), std::nullopt);
    EXPECT_EQ(ReadFile(path), "new map");
    EXPECT_FALSE(fs::exists(Beside(path, taken)));
    for (int k = 0; k < taken; ++k) EXPECT_EQ(ReadFile(Beside(path, k)), "theirs") << k;
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()),
              taken + 1);
  }
}

}  // namespace
}  // namespace tamor
