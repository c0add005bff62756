// Reading the message queue of a game directory (messages/message_queue),
// a file that cannot be read given as a ReadFailure.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "ground/run_error.h"
#include "ground/text.h"
#include "messages/message_queue.h"
#include "platform/disk.h"

namespace tamor::tamor_messages {

// The queue's own types, as the inspector's code and its tests name them.
using tamor::Queue;
using tamor::QueueEntry;
using tamor::QueueFileInfo;
using tamor::QueueIndex;

// A file of the pair that cannot be read: the run error, its context naming
// the file (as the disk found it, else as the run names it), what was being
// done and the system's reason where the disk tells them.
struct ReadFailure {
  RunError error;
};
// The failure, naming the file where the disk did not.
inline ReadFailure ReadFailureOf(const RunError& e, const std::string& name) {
  return {RunError(e).AddFile(name)};
}

// The texts of MESS.EXT as StoredTexts reads them, a failure given as a
// ReadFailure.
class MessageTexts {
 public:
  MessageTexts(Disk& disk, const QueueFileInfo& text_file) : texts_(disk, text_file) {}

  // The entry's bytes that the file holds (none when it names no text);
  // gives the failure when the file cannot be read.
  std::optional<ReadFailure> Read(const MessagePointer& entry, std::string& stored);
  // Closes the file; a failing close is a failure of the reading.
  std::optional<ReadFailure> Finish();

 private:
  StoredTexts texts_;
};

// The most bytes of texts that one listing shows: far more than a turn's
// queue holds, and a bound on what a queue made to flood the screen gets.
inline constexpr std::uint64_t kListedTextBytes = std::uint64_t{4} * 1024 * 1024;

// How a listing shows an entry's text: its bytes, or a mention of the
// earlier entry that names the same text (the same position and length),
// or nothing once the listing has shown kListedTextBytes of texts.
struct ShownText {
  std::string_view stored;  // the bytes the file holds, when shown
  int same_as = 0;          // the earlier entry whose text this is
  bool left_out = false;
};

// Hands each entry from index `first` on (those for `race` only, when one
// is given) to `take(entry, shown)` with its text read as ShownText tells,
// and `take` gives whether to go on. Gives the failure of a read.
template <typename Take>
std::optional<ReadFailure> ForEachEntryText(MessageTexts& texts,
                                            const std::vector<QueueEntry>& entries,
                                            std::size_t first, std::optional<std::int16_t> race,
                                            Take&& take) {
  std::string stored;
  std::map<std::pair<std::int32_t, std::int16_t>, int> shown_texts;  // the first entry of each
  std::uint64_t shown_bytes = 0;
  for (std::size_t k = first; k < entries.size(); ++k) {
    const QueueEntry& e = entries[k];
    if (race && e.recipient != *race) continue;
    ShownText shown;
    const std::pair<std::int32_t, std::int16_t> where{e.position, e.length};
    if (const auto it = shown_texts.find(where); it != shown_texts.end()) {
      shown.same_as = it->second;
    } else if (e.length > 0 &&
               shown_bytes + static_cast<std::uint64_t>(e.length) > kListedTextBytes) {
      shown.left_out = true;
    } else {
      if (auto failure = texts.Read(e, stored)) return failure;
      if (!stored.empty()) shown_texts.emplace(where, e.number);
      shown_bytes += stored.size();
      shown.stored = stored;
    }
    if (!take(e, shown)) break;
  }
  return std::nullopt;
}

// "1 byte", "5416 bytes".
inline std::string BytesText(std::uint64_t n) {
  return std::to_string(n) + (n == 1 ? " byte" : " bytes");
}

// ReadQueueFiles, a failure given as a ReadFailure.
std::variant<Queue, ReadFailure> ReadQueue(Disk& disk, const Text& game_dir);

}  // namespace tamor::tamor_messages
