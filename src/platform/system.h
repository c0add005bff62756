// The system the program runs on: the one place that knows which it is.
//
// It gives the run its Disk, its console, its diagnostic channel and its
// clock, and prepares the process for a run, on a POSIX system or on Windows.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/clock.h"
#include "platform/diagnostics.h"
#include "platform/disk.h"
#include "platform/screen.h"

namespace tamor {

class System {
 public:
  // `typed_game_dir`: the game directory as the operator typed it (see
  // TypedGameDir), which a disk that tells cases apart looks up first.
  explicit System(const std::string& typed_game_dir);
  ~System();
  System(const System&) = delete;
  System& operator=(const System&) = delete;

  Disk& disk();
  // A disk of its own for another game directory, as typed: a disk keeps
  // what it resolved of its game directory's names, so it serves that one.
  std::unique_ptr<Disk> DiskFor(const std::string& typed_game_dir) const;
  Screen& screen();
  Diagnostics& diagnostics();
  Clock& clock();
  // Whether standard output was closed when the process started; it is
  // open on the null device now.
  bool standard_output_closed() const { return standard_output_closed_; }

 private:
  bool standard_output_closed_ = false;
  struct Parts;
  std::unique_ptr<Parts> parts_;
};

// Writes `text`, lines ended by "\n", to standard output, each line ended
// as a screen line is; gives "" when all of it was taken, else the reason
// (kReaderGone of platform/standard_streams.h when a pipe's reader has gone).
std::string WriteScreenText(std::string_view text);

}  // namespace tamor
