// --remove-last-run writes only the files it read: a file that is another
// file when it is opened for writing (the same name and length, replaced
// meanwhile) is refused, and nothing is written.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "support/fake_disk.h"
#include "support/run_harness.h"
#include "support/tamor_messages_expected.h"

namespace tamor::tamor_messages {
namespace {

using tamor::testing::FakeDisk;
using namespace tamor::testing::tamor_messages;

// A FakeDisk that tells each open file's identity: a file opened for writing
// under `replaced` is a file other than the one read before.
class ReplacingDisk : public FakeDisk {
 public:
  explicit ReplacingDisk(std::string replaced) : replaced_(std::move(replaced)) {}
  Handle Open(const std::string& name, OpenMode mode) override {
    const Handle h = FakeDisk::Open(name, mode);
    ids_[h] = name == replaced_ && mode != OpenMode::kRead ? 2 : 1;
    return h;
  }
  std::optional<FileId> IdentityOf(Handle h) override {
    FileId id;
    id.file[0] = static_cast<std::uint8_t>(ids_[h]);
    return id;
  }

 private:
  std::string replaced_;
  std::map<Handle, int> ids_;
};

TEST(LastRunRemoval, AFileReplacedSinceItWasReadIsRefusedAndNothingIsWritten) {
  for (const char* replaced : {"G\\MESS.EXT", "G\\MESSPNT.EXT"}) {
    SCOPED_TRACE(replaced);
    ReplacingDisk disk(replaced);
    PutSampleGame(disk);
    ASSERT_EQ(tamor::testing::RunOn(disk, "g").status, 0);
    const std::string mess = disk.Bytes("G\\MESS.EXT");
    const std::string pointers = disk.Bytes("G\\MESSPNT.EXT");
    for (const bool apply : {false, true}) {
      std::vector<std::string> args{"--remove-last-run", "--only-run"};
      if (apply) args.push_back("--apply");
      args.push_back("g");
      const Result r = Inspect(disk, args);
      EXPECT_EQ(r.status, 1) << r.out << r.err;
      const std::string file = std::string(replaced).substr(2);
      EXPECT_NE(r.out.find("\nNothing is removed: G\\" + file +
                           ": open for writing: changed since it was read (error 75)\n"),
                std::string::npos)
          << r.out;
      EXPECT_EQ(disk.Bytes("G\\MESS.EXT"), mess);
      EXPECT_EQ(disk.Bytes("G\\MESSPNT.EXT"), pointers);
    }
  }
}

}  // namespace
}  // namespace tamor::tamor_messages
