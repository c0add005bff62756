// What each system gives the System of platform/system.h: its own files
// (posix_system.cpp, windows_system.cpp), of which the build takes one.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/clock.h"
#include "platform/disk.h"
#include "platform/system_texts.h"

namespace tamor {

// Prepares the process for a run; gives whether standard output was closed
// when the process started.
bool PrepareProcess();

std::unique_ptr<Disk> NewSystemDisk(const std::string& typed_game_dir);
std::unique_ptr<Clock> NewSystemClock();

}  // namespace tamor
