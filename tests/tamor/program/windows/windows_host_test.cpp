// The real tamor.exe in situations a Windows host meets: a viewer holding
// the old run log, hard links, a parent that hands over no valid standard
// handles, a lock that other accounts must be able to wait on.
#include <gtest/gtest.h>
#include <windows.h>
// windows.h first: these build on it.
#include <aclapi.h>
#include <sddl.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "ground/ascii_case.h"
#include "platform/windows_disk.h"
#include "support/process.h"
#include "support/run_harness.h"
#include "support/temp_files.h"
#include "support/windows_games.h"

namespace tamor::testing {
namespace {

namespace fs = std::filesystem;

bool CompleteRun(const std::string& game) {
  return ReadFile(game + "\\TAMOR.LOG").find("Total sent messages") != std::string::npos;
}

TEST(WindowsHost, OldLogHeldOpenWithDeleteSharingGivesWayToANewLog) {
  TempDir work;
  const std::string game = MakeGame(work);
  const std::string log = game + "\\TAMOR.LOG";
  WriteFile(log, "old log");
  // A viewer that lets others read, write and delete the file it shows.
  HANDLE viewer =
      CreateFileA(log.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(viewer, INVALID_HANDLE_VALUE);
  const ProcessResult run = RunProgram(TAMOR_BINARY, {game}, work.path());
  char old_bytes[16] = {};
  DWORD got = 0;
  ::ReadFile(viewer, old_bytes, sizeof old_bytes, &got, nullptr);
  CloseHandle(viewer);
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_EQ(std::string(old_bytes, got), "old log") << "the viewer's file was written";
  // Once the viewer closes, the new log is there, and the old one is gone.
  ASSERT_TRUE(fs::exists(log)) << "the new log went with the old one";
  EXPECT_TRUE(CompleteRun(game));
  std::size_t entries = 0;
  for (const auto& entry : fs::directory_iterator(game)) {
    static_cast<void>(entry);
    ++entries;
  }
  EXPECT_EQ(entries, 6u) << "the three host files, the log and the two message files";
}

TEST(WindowsHost, HardLinkedMessageFileIsRefusedAndTheOtherNameKeepsItsBytes) {
  for (const char* name : {"MESS.EXT", "MESSPNT.EXT"}) {
    SCOPED_TRACE(name);
    TempDir work;
    const std::string game = MakeGame(work);
    // A queue of one turn, whose file `name` is then a second name of a file
    // outside the game with the same bytes.
    ASSERT_EQ(RunProgram(TAMOR_BINARY, {game}, work.path()).status, 0);
    const std::string inside = game + "\\" + name;
    const std::string outside = Native(work.path()) + "\\outside.dat";
    const std::string outside_bytes = ReadFile(inside);
    WriteFile(outside, outside_bytes);
    ASSERT_TRUE(DeleteFileA(inside.c_str()));
    if (!CreateHardLinkA(inside.c_str(), outside.c_str(), nullptr)) {
      GTEST_SKIP() << "no hard links here (system error " << GetLastError() << ")";
    }
    const ProcessResult run = RunProgram(TAMOR_BINARY, {game}, work.path());
    EXPECT_EQ(run.status, 1) << run.out;
    const std::string fatal = CrLf(FatalScreen(75));
    ASSERT_GE(run.out.size(), fatal.size()) << run.out;
    EXPECT_EQ(run.out.substr(run.out.size() - fatal.size()), fatal);
    EXPECT_TRUE(run.err.ends_with(std::string(name) +
                                  ": open for writing: a file with more than one link "
                                  "(error 75)\r\n"))
        << run.err;
    EXPECT_EQ(ReadFile(outside), outside_bytes);
  }
}

TEST(WindowsHost, HardLinkedOldLogIsReplacedByANewFile) {
  TempDir work;
  const std::string game = MakeGame(work);
  const std::string outside = Native(work.path()) + "\\outside.dat";
  WriteFile(outside, "outside bytes");
  const std::string log = game + "\\TAMOR.LOG";
  if (!CreateHardLinkA(log.c_str(), outside.c_str(), nullptr)) {
    GTEST_SKIP() << "no hard links here (system error " << GetLastError() << ")";
  }
  const ProcessResult run = RunProgram(TAMOR_BINARY, {game}, work.path());
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_TRUE(CompleteRun(game));
  EXPECT_EQ(ReadFile(outside), "outside bytes");
}

TEST(WindowsHost, StandardHandlesNotGivenToTheProgramTakeNothingOfTheRun) {
  // The same run with its screen captured, and with standard handle values
  // that the program does not hold, which its own opens may get: values
  // from those of a process's first handles on.
  TempDir work;
  const std::string shown = MakeGame(work, "game-ref");
  const ProcessResult reference = RunProgram(TAMOR_BINARY, {shown}, work.path());
  ASSERT_EQ(reference.status, 0) << reference.out;
  for (unsigned value = 0x10; value <= 0x80; value += 8) {
    SCOPED_TRACE(value);
    char game_name[16];
    std::snprintf(game_name, sizeof game_name, "game-%03x", value);
    const std::string blind = MakeGame(work, game_name);
    ProcessOptions stale;
    stale.stale_standard_handles = value;
    const ProcessResult run = RunProgram(TAMOR_BINARY, {blind}, work.path(), stale);
    EXPECT_EQ(run.status, 0);
    for (const char* name : {"MESS.EXT", "MESSPNT.EXT"}) {
      SCOPED_TRACE(name);
      EXPECT_EQ(ReadFile(blind + "\\" + name), ReadFile(shown + "\\" + name));
    }
    EXPECT_EQ(ReadFile(blind + "\\TAMOR.LOG").size(), ReadFile(shown + "\\TAMOR.LOG").size());
  }
}

TEST(WindowsHost, LockNameTakenByAnotherKindOfObjectIsSaidSo) {
  TempDir work;
  const std::string game = MakeGame(work);
  HANDLE event = CreateEventW(nullptr, TRUE, FALSE, WindowsDisk::LockName(game).c_str());
  ASSERT_NE(event, nullptr);
  const ProcessResult run = RunProgram(TAMOR_BINARY, {game}, work.path());
  CloseHandle(event);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, CrLf(FatalScreen(70)));
  EXPECT_TRUE(
      run.err.ends_with(": lock: the lock's name is taken by another kind of object "
                        "(error 70)\r\n"))
      << run.err;
}

TEST(WindowsHost, EveryAuthenticatedUserMayWaitOnTheLockAndReleaseIt) {
  TempDir work;
  const std::string game = MakeGame(work);
  WindowsDisk disk(game + "\\");
  disk.LockDirectory(AsciiUpperCase(game) + "\\");
  HANDLE lock = OpenMutexW(READ_CONTROL, FALSE, WindowsDisk::LockName(game).c_str());
  ASSERT_NE(lock, nullptr) << GetLastError();
  PSECURITY_DESCRIPTOR security = nullptr;
  PACL dacl = nullptr;
  ASSERT_EQ(GetSecurityInfo(lock, SE_KERNEL_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                            &dacl, nullptr, &security),
            static_cast<DWORD>(ERROR_SUCCESS));
  CloseHandle(lock);
  ASSERT_NE(dacl, nullptr);
  PSID authenticated = nullptr;
  ASSERT_TRUE(ConvertStringSidToSidW(L"S-1-5-11", &authenticated));
  ACCESS_MASK granted = 0;
  for (DWORD i = 0; i < dacl->AceCount; ++i) {
    void* ace = nullptr;
    if (!GetAce(dacl, i, &ace)) continue;
    auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(ace);
    if (allowed->Header.AceType == ACCESS_ALLOWED_ACE_TYPE &&
        EqualSid(&allowed->SidStart, authenticated)) {
      granted |= allowed->Mask;
    }
  }
  LocalFree(authenticated);
  LocalFree(security);
  EXPECT_EQ(granted & (SYNCHRONIZE | MUTEX_MODIFY_STATE),
            static_cast<ACCESS_MASK>(SYNCHRONIZE | MUTEX_MODIFY_STATE));
}

}  // namespace
}  // namespace tamor::testing
