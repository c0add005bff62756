/*
 * Turns the RunError that reading the queue's files may throw into a ReadFailure that is returned,
 * so a caller checks a result instead of catching; an exception of another type passes through to
 * the caller.
 */
#include "tamor_messages/queue_files.h"

#include "ground/run_error.h"

namespace tamor::tamor_messages {

std::optional<ReadFailure> MessageTexts::Read(const MessagePointer& entry, std::string& stored) {
  try {
    texts_.Read(entry, stored);
  } catch (const RunError& e) {
    return ReadFailure{e};
  }
  return std::nullopt;
}

std::optional<ReadFailure> MessageTexts::Finish() {
  try {
    texts_.Finish();
  } catch (const RunError& e) {
    return ReadFailure{e};
  }
  return std::nullopt;
}

std::variant<Queue, ReadFailure> ReadQueue(Disk& disk, const Text& game_dir) {
  try {
    return ReadQueueFiles(disk, game_dir);
  } catch (const RunError& e) {
    return ReadFailure{e};
  }
}

}  // namespace tamor::tamor_messages
