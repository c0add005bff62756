// Reading the message queue of a game directory: MESSPNT.EXT and MESS.EXT,
// whole, for reading only. Nothing is created, changed or deleted.
#pragma once

#include <cstdint>
#include <string>

#include "platform/disk.h"
#include "run/text.h"

namespace tamor::tamor_messages {

struct QueueFiles {
  std::string pointer_name;   // GameDir + "MESSPNT.EXT"
  std::string text_name;      // GameDir + "MESS.EXT"
  std::string pointer_bytes;  // the whole pointer file
  std::string text_bytes;     // the whole text file
};

// A file of the pair that cannot be read: its name and the run error number.
struct QueueReadFailure {
  std::string name;
  int error = 0;
};

// The whole file, opened for reading only; a failure raises RunError.
std::string ReadWholeFile(Disk& disk, const std::string& name);

// Both files of the game directory, the pointer file first; a failure
// throws QueueReadFailure naming the file.
QueueFiles ReadQueueFiles(Disk& disk, const Text& game_dir);

}  // namespace tamor::tamor_messages
