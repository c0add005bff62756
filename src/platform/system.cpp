#include "platform/system.h"

#include <memory>
#include <string>
#include <string_view>

#include "platform/standard_streams.h"
#include "platform/system_parts.h"

namespace tamor {

namespace {

// Standard output, written line by line with no conversion of any byte but
// for a Windows console (see WriteStandardText). A console that takes
// nothing more is not the run's failure.
class StdoutScreen : public Screen {
 public:
  void Show(std::string_view line) override {
    std::string bytes(line);
    bytes += kScreenLineEnd;
    WriteStandardText(StandardStream::kOutput, bytes);
  }
};

// Standard error, a line at a time, each ended as a screen line is.
class StderrDiagnostics : public Diagnostics {
 public:
  void Write(std::string_view line) override {
    std::string bytes(line);
    bytes += kScreenLineEnd;
    WriteStandardText(StandardStream::kError, bytes);
  }
};

}  // namespace

std::string WriteScreenText(std::string_view text) {
  std::string bytes;
  for (char c : text) {
    if (c == '\n') {
      bytes += kScreenLineEnd;
    } else {
      bytes += c;
    }
  }
  return WriteStandardStream(StandardStream::kOutput, bytes);
}

struct System::Parts {
  explicit Parts(const std::string& typed_game_dir)
      : disk(NewSystemDisk(typed_game_dir)), clock(NewSystemClock()) {}
  std::unique_ptr<Disk> disk;
  StdoutScreen screen;
  StderrDiagnostics diagnostics;
  std::unique_ptr<Clock> clock;
};

System::System(const std::string& typed_game_dir) {
  standard_output_closed_ = PrepareProcess();
  parts_ = std::make_unique<Parts>(typed_game_dir);
}

System::~System() = default;

Disk& System::disk() { return *parts_->disk; }
std::unique_ptr<Disk> System::DiskFor(const std::string& typed_game_dir) const {
  return NewSystemDisk(typed_game_dir);
}
Screen& System::screen() { return parts_->screen; }
Diagnostics& System::diagnostics() { return parts_->diagnostics; }
Clock& System::clock() { return *parts_->clock; }

}  // namespace tamor
