// The message queue: MESS.EXT and MESSPNT.EXT, the host's external message
// files, read as the host reads them, posted to, and cut back when a run's
// posts are taken back. This is the only code that reads or writes the two
// files' bytes; their layout and encoding are message_format's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ground/run_error.h"
#include "ground/text.h"
#include "messages/message_format.h"
#include "platform/disk.h"

namespace tamor {

// The names of the pair, GameDir followed by each file's own name; the
// members are named as the Queue's are.
struct MessageFiles {
  Text text_file;     // MESS.EXT
  Text pointer_file;  // MESSPNT.EXT
};
MessageFiles MessageFilesIn(const Text& game_dir);

// Before the first post: the two files are spelled alike (Disk::SpellAlike),
// for the host reads them under one spelling; and where the game directory
// holds a file of the pair
// in more than one spelling ("MESS.EXT" beside "mess.ext"), the host reads
// one of them and a post could pair a text file with another's index, so
// the run posts nothing: run error 75, naming the spellings.
void RequireOneSpellingEach(Disk& disk, const MessageFiles& files);
// The spellings' own names (no directory), joined by ", ": "MESS.EXT, mess.ext".
std::string SpellingNames(const std::vector<std::string>& spellings);

// Appends one encoded text (at most Text::kMaxLength bytes) for one race to
// both files. Each post opens and closes both files, and writes the text,
// the entry and Count once each.
void PostMessageBytes(Disk& disk, const MessageFiles& files, int race, std::string_view encoded);

// ---------------------------------------------------------------------------
// Reading. Files are opened for reading only: nothing is created, changed or
// deleted. A file that cannot be read raises its run error, its context
// naming the file (as the disk found it, else as the run names it).

// An entry of MESSPNT.EXT with what the reading learnt of its text.
struct QueueEntry : MessagePointer {
  int number = 0;  // 1 for the first entry after Count
  // Filled from MESS.EXT: whether the whole text lies within the file, and
  // then a hash of its bytes (texts are compared by length and hash).
  bool text_whole = false;
  std::uint64_t text_hash = 0;
};

// The pointer file as the host reads it, its entries numbered.
struct QueueIndex {
  std::uint64_t file_length = 0;
  // Read as the run reads it: a file shorter than 2 bytes gives its bytes
  // followed by zeros.
  std::int16_t count = 0;
  // Entries 1 to Count, as far as the file holds them whole.
  std::vector<QueueEntry> entries;

  // Whether the file is long enough to hold Count.
  bool HoldsCount() const { return file_length >= kCountSize; }
  // The length that Count and the entries it claims take (Count 0 or more).
  std::uint64_t CountedLength() const { return EntryOffset(count); }
  // The bytes beyond the entries Count claims (none for a negative Count).
  std::uint64_t BytesBeyondCount() const {
    return count >= 0 && file_length > CountedLength() ? file_length - CountedLength() : 0;
  }
  // Whether those bytes are more than one entry's, and whether they are
  // whole entries.
  bool MoreThanAnEntryBeyondCount() const { return BytesBeyondCount() > kMessagePointerSize; }
  bool WholeEntriesBeyondCount() const { return BytesBeyondCount() % kMessagePointerSize == 0; }
};

// The length of a pointer file of Count `count` (0 or more) and its entries.
inline std::uint64_t PointerFileLength(std::int16_t count) { return EntryOffset(count); }

struct QueueFileInfo {
  std::string name;  // GameDir followed by the file's own name
  bool present = false;
  std::uint64_t length = 0;
  // The file read, where the disk tells it: a removal writes only that file.
  std::optional<FileId> identity;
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
  // A pointer file that holds Count.
  bool HoldsCount() const { return pointer_file.present && index.HoldsCount(); }
};

// The pointer file read (at most 2 + 8 x 32,767 bytes), MESS.EXT measured,
// and every entry's text hashed; a missing file is no failure (present is
// false).
Queue ReadQueueFiles(Disk& disk, const Text& game_dir);

// The texts of MESS.EXT, each entry's bytes read when asked for, through a
// window of at least 64 KiB read ahead, or behind for texts asked for from
// the last back (texts one after another, either way, cost one read per
// window). The file is opened on the first read and closed by Finish or when
// the object goes.
class StoredTexts {
 public:
  StoredTexts(Disk& disk, const QueueFileInfo& text_file) : disk_(disk), file_(text_file) {}
  StoredTexts(const StoredTexts&) = delete;
  StoredTexts& operator=(const StoredTexts&) = delete;

  // The entry's bytes that the file holds (none when it names no text).
  void Read(const MessagePointer& entry, std::string& stored);
  // Closes the file; a failing close is a failure of the reading.
  void Finish();

 private:
  static constexpr std::size_t kWindowSize = std::size_t{64} * 1024;
  Disk& disk_;
  QueueFileInfo file_;
  DiskFile handle_;
  std::string window_;  // the file's bytes from window_offset_ on, as last read
  std::uint64_t window_offset_ = 0;
  std::string spare_;  // the next window, read beside this one
};

// The whole entries of the pointer file beyond those Count claims, numbered
// on from Count; none read, and nothing given, when more than `most` entries'
// bytes lie there.
std::optional<std::vector<QueueEntry>> ReadEntriesBeyondCount(Disk& disk, const Queue& queue,
                                                              std::size_t most);

// ---------------------------------------------------------------------------
// Cutting back, on the files a Queue was read from (the taking back of a
// run's posts).

// A step of a cut-back that failed once the files were open, and its run
// error.
struct CutBackFailure {
  std::string step;  // "write the new Count", "shorten MESS.EXT", ...
  RunError error;
};

// Opens both files for writing (MESSPNT.EXT where it was there) under the
// disk's own rules (regular files with one name, not read-only), each
// checked to be the file read, of the length read: under the lock, anything
// else is another program's doing, refused (75). Then writes Count `count`
// where it differs from Count as read (or the file could not hold Count),
// shortens MESS.EXT to `text_length` (none: left as it is) and MESSPNT.EXT
// to `pointer_length`, and closes both; each step leaves a queue the host
// reads whole. A failure to open or check a file is raised before anything
// is written; a failure after that is given back with its step.
std::optional<CutBackFailure> CutBackQueue(Disk& disk, const Queue& queue, std::int16_t count,
                                           std::optional<std::uint64_t> text_length,
                                           std::uint64_t pointer_length);
// The files opened and checked as CutBackQueue opens them, and closed
// unwritten: raises what the cut-back would raise before it writes.
void CheckCutBack(Disk& disk, const Queue& queue);

}  // namespace tamor
