// Reading the message queue of a game directory: MESSPNT.EXT whole (at
// most 2 + 8 x 32,767 bytes) and, of MESS.EXT, its length and each entry's
// own bytes, one entry at a time. Files are opened for reading only: nothing
// is created, changed or deleted.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "ground/run_error.h"
#include "ground/text.h"
#include "messages/message_format.h"
#include "platform/disk.h"

namespace tamor::tamor_messages {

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

// An entry of MESSPNT.EXT with what the reading learnt of its text.
struct QueueEntry : MessagePointer {
  int number = 0;  // 1 for the first entry after Count
  // Filled from MESS.EXT: whether the whole text lies within the file, and
  // then a hash of its bytes (texts are compared by length and hash).
  bool text_whole = false;
  std::uint64_t text_hash = 0;
};

// The pointer file as ReadPointerIndex gives it, its entries numbered.
struct QueueIndex {
  std::uint64_t file_length = 0;
  std::int16_t count = 0;
  std::vector<QueueEntry> entries;
};

struct QueueFileInfo {
  std::string name;  // GameDir followed by the file's own name
  bool present = false;
  std::uint64_t length = 0;
  // Every spelling of the file in the game directory ("MESS.EXT",
  // "mess.ext"), where it has more than one; tamor posts into none then.
  std::vector<std::string> spellings;
};

// The queue as the files hold it, with no text loaded.
struct Queue {
  QueueFileInfo pointer_file;  // GameDir + "MESSPNT.EXT"
  QueueFileInfo text_file;     // GameDir + "MESS.EXT"
  QueueIndex index;            // empty when the pointer file is missing
  // Nothing queued yet: both files missing, or no pointer file beside an
  // empty MESS.EXT, or an empty one beside no MESS.EXT.
  bool NothingQueued() const {
    return (!pointer_file.present || pointer_file.length == 0) &&
           (!text_file.present || text_file.length == 0) &&
           (pointer_file.present != text_file.present || !pointer_file.present);
  }
};

// The texts of MESS.EXT, each entry's bytes read when asked for, through a
// window of at least 64 KiB read ahead, or behind for texts asked for from
// the last back (texts one after another, either way, cost one read per
// window). The file is opened on the first
// read and closed by Finish or when the object goes.
class MessageTexts {
 public:
  MessageTexts(Disk& disk, const QueueFileInfo& text_file) : disk_(disk), file_(text_file) {}
  MessageTexts(const MessageTexts&) = delete;
  MessageTexts& operator=(const MessageTexts&) = delete;
  ~MessageTexts();

  // The entry's bytes that the file holds (none when it names no text);
  // gives the failure when the file cannot be read.
  std::optional<ReadFailure> Read(const QueueEntry& entry, std::string& stored);
  // Closes the file; a failing close is a failure of the reading.
  std::optional<ReadFailure> Finish();

 private:
  static constexpr std::size_t kWindowSize = std::size_t{64} * 1024;
  Disk& disk_;
  QueueFileInfo file_;
  std::optional<Disk::Handle> handle_;
  std::string window_;  // the file's bytes from window_offset_ on, as last read
  std::uint64_t window_offset_ = 0;
};

// Reads the text of each entry from index `first` on (those for `race` only,
// when one is given) and hands it to `take(entry, stored)`, which gives
// whether to go on. Gives the failure of a read.
template <typename Take>
std::optional<ReadFailure> ForEachEntryText(MessageTexts& texts,
                                            const std::vector<QueueEntry>& entries,
                                            std::size_t first, std::optional<std::int16_t> race,
                                            Take&& take) {
  std::string stored;
  for (std::size_t k = first; k < entries.size(); ++k) {
    const QueueEntry& e = entries[k];
    if (race && e.recipient != *race) continue;
    if (auto failure = texts.Read(e, stored)) return failure;
    if (!take(e, std::string_view(stored))) break;
  }
  return std::nullopt;
}

// "1 byte", "5416 bytes".
inline std::string BytesText(std::uint64_t n) {
  return std::to_string(n) + (n == 1 ? " byte" : " bytes");
}

// The pointer file read, MESS.EXT measured, and every entry's text hashed;
// a missing file is no failure (present is false).
std::variant<Queue, ReadFailure> ReadQueue(Disk& disk, const Text& game_dir);

}  // namespace tamor::tamor_messages
