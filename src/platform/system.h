// The system the program runs on: the one place that knows which it is.
//
// It gives the run its Disk, its console and its clock, and prepares the
// process for a run, on a POSIX system or on Windows.
#pragma once

#include <memory>

#include "platform/clock.h"
#include "platform/disk.h"
#include "platform/screen.h"

namespace tamor {

class System {
 public:
  System();
  ~System();
  System(const System&) = delete;
  System& operator=(const System&) = delete;

  Disk& disk();
  Screen& screen();
  Clock& clock();

 private:
  struct Parts;
  std::unique_ptr<Parts> parts_;
};

}  // namespace tamor
