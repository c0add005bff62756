#include "messages/message_queue.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ground/run_error.h"
#include "hostdata/host_file.h"
#include "hostdata/le_bytes.h"
#include "messages/message_format.h"

namespace tamor {

namespace {

const unsigned char* Bytes(std::string_view t) {
  return reinterpret_cast<const unsigned char*>(t.data());
}

// 64-bit FNV-1a.
std::uint64_t HashBytes(std::string_view bytes) {
  std::uint64_t hash = 14695981039346656037ULL;
  for (char c : bytes) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ULL;
  }
  return hash;
}

// Reads `n` bytes at `offset` of the file `name`, opened for this read
// alone; fewer where the file ends.
std::string ReadBytes(Disk& disk, const std::string& name, std::uint64_t offset, std::size_t n) {
  return NamingFile(name, [&] {
    std::string bytes(n, '\0');
    DiskFile file(disk, disk.Open(name, OpenMode::kRead));
    bytes.resize(
        disk.ReadAt(file.handle(), offset, reinterpret_cast<unsigned char*>(bytes.data()), n));
    file.Close();
    return bytes;
  });
}

// A file of the queue opened for reading, where it is there: its presence,
// length and identity noted in `info`. None where it is missing.
std::optional<DiskFile> OpenQueueFile(Disk& disk, QueueFileInfo& info) {
  return NamingFile(info.name, [&]() -> std::optional<DiskFile> {
    const std::optional<Disk::Handle> opened = disk.OpenIfExists(info.name, OpenMode::kRead);
    if (!opened) return std::nullopt;
    DiskFile file(disk, *opened);
    info.present = true;
    info.length = disk.Length(*opened);
    info.identity = disk.IdentityOf(*opened);
    return file;
  });
}

// The index as the host reads it from the file's first `bytes`, at least as
// many as IndexBytesToRead asks for (fewer only when the file is shorter).
void ReadIndexBytes(std::string_view bytes, std::uint64_t file_length, QueueIndex& index) {
  index.file_length = file_length;
  // Count as the run reads it: what the file lacks reads as zeros.
  unsigned char count[kCountSize] = {};
  std::copy_n(Bytes(bytes), std::min(bytes.size(), kCountSize), count);
  index.count = GetInt16(count);
  const std::size_t listed =
      std::min(WholeEntries(index.count, file_length),
               bytes.size() < kCountSize ? 0 : (bytes.size() - kCountSize) / kMessagePointerSize);
  index.entries.clear();
  index.entries.reserve(listed);
  for (std::size_t k = 0; k < listed; ++k) {
    QueueEntry e;
    static_cast<MessagePointer&>(e) =
        GetMessagePointer(Bytes(bytes) + kCountSize + k * kMessagePointerSize);
    e.number = static_cast<int>(k + 1);
    index.entries.push_back(e);
  }
}

// The pointer file's presence, length and index.
void ReadIndex(Disk& disk, QueueFileInfo& info, QueueIndex& index) {
  std::optional<DiskFile> file = OpenQueueFile(disk, info);
  if (!file) return;
  NamingFile(info.name, [&] {
    const Disk::Handle handle = file->handle();
    std::string bytes(kCountSize, '\0');
    auto* data = reinterpret_cast<unsigned char*>(bytes.data());
    bytes.resize(disk.ReadAt(handle, 0, data, kCountSize));
    ReadIndexBytes(bytes, info.length, index);
    const std::size_t wanted = IndexBytesToRead(index.count, info.length);
    if (wanted > bytes.size() && bytes.size() == kCountSize) {
      bytes.resize(wanted);
      data = reinterpret_cast<unsigned char*>(bytes.data());
      const std::size_t got =
          disk.ReadAt(handle, kCountSize, data + kCountSize, wanted - kCountSize);
      bytes.resize(kCountSize + got);  // a file that shrank meanwhile is taken as it is now
    }
    ReadIndexBytes(bytes, info.length, index);
    file->Close();
  });
}

}  // namespace

MessageFiles MessageFilesIn(const Text& game_dir) {
  return {game_dir + "MESS.EXT", game_dir + "MESSPNT.EXT"};
}

std::string SpellingNames(const std::vector<std::string>& spellings) {
  std::string names;
  for (const std::string& path : spellings) {
    if (!names.empty()) names += ", ";
    names += path.substr(path.find_last_of("/\\") + 1);
  }
  return names;
}

void RequireOneSpellingEach(Disk& disk, const MessageFiles& files) {
  disk.SpellAlike(files.text_file.bytes(), files.pointer_file.bytes());
  for (const Text* name : {&files.text_file, &files.pointer_file}) {
    const std::vector<std::string> spellings = disk.Spellings(name->bytes());
    if (spellings.size() < 2) continue;
    throw RunError(err::kPathFileAccess,
                   ErrorContext{spellings.front(), 0, "post",
                                "more than one spelling: " + SpellingNames(spellings)});
  }
}

void PostMessageBytes(Disk& disk, const MessageFiles& files, int race, std::string_view encoded) {
  if (encoded.size() > Text::kMaxLength) throw RunError(err::kIllegalFunctionCall);
  // The text goes at the end of MESS.EXT, where no entry points yet: a post
  // cut short after it leaves a text no entry delivers.
  HostFile text_file = OpenHostFile(disk, files.text_file, 0);
  const std::uint64_t length = FileLength(text_file);
  // Position counts from 1 and is stored in 32 signed bits.
  if (length >= static_cast<std::uint64_t>(INT32_MAX)) {
    throw RunError(err::kOverflow, ErrorContext{PathShown(text_file, files.text_file), 0, "post",
                                                "the file has reached 2 GiB"});
  }
  // A pointer file that the post would refuse ends it before its text, so
  // that neither file changes: no old index is left naming the new text.
  // Beside an empty text file the index is stale, deleted and made anew.
  disk.LookAheadOfWriting(files.pointer_file.bytes(), length == 0);
  WriteAt(text_file, length, Bytes(encoded), encoded.size());
  CloseHostFile(text_file);

  // An empty text file references nothing: the old index is stale.
  if (length == 0) WithIgnoreHandler([&] { disk.RemoveIfExists(files.pointer_file.bytes()); });

  HostFile pointer_file = OpenHostFile(disk, files.pointer_file, 0);
  std::int16_t count = 0;
  if (length != 0) {
    unsigned char count_bytes[kCountSize];
    ReadRecord(pointer_file, count_bytes, sizeof count_bytes);
    count = GetInt16(count_bytes);
  }
  if (count > kMaxCountBeforePost) {
    throw RunError(err::kOverflow, ErrorContext{PathShown(pointer_file, files.pointer_file), 0,
                                                "post", "Count is 4,096 or more"});
  }
  if (count < 0) {
    throw RunError(err::kBadRecordNumber, ErrorContext{PathShown(pointer_file, files.pointer_file),
                                                       0, "post", "Count is negative"});
  }
  const std::uint64_t entry_offset = EntryOffset(count);

  unsigned char entry[kMessagePointerSize];
  PutMessagePointer(entry, {static_cast<std::int16_t>(race), static_cast<std::int32_t>(length + 1),
                            static_cast<std::int16_t>(encoded.size())});
  // The entry before the Count that claims it: a failure between the two
  // leaves a Count that matches the complete entries.
  WriteAt(pointer_file, entry_offset, entry, sizeof entry);
  unsigned char new_count[kCountSize];
  PutInt16(new_count, static_cast<std::int16_t>(count + 1));
  WriteAt(pointer_file, 0, new_count, sizeof new_count);
  CloseHostFile(pointer_file);
}

void StoredTexts::Read(const MessagePointer& entry, std::string& stored) {
  stored.clear();
  if (entry.length <= 0 || entry.position < 1) return;
  const auto offset = static_cast<std::uint64_t>(entry.position) - 1;
  if (offset >= file_.length) return;
  const auto n = static_cast<std::size_t>(
      std::min<std::uint64_t>(static_cast<std::uint64_t>(entry.length), file_.length - offset));
  const bool in_window = offset >= window_offset_ && offset + n <= window_offset_ + window_.size();
  if (!in_window) {
    NamingFile(file_.name, [&] {
      if (!handle_.is_open()) handle_ = DiskFile(disk_, disk_.Open(file_.name, OpenMode::kRead));
      // The window starts at the text; read backwards (a block taken from
      // its end), it ends with the text, so the texts before it are in it.
      std::uint64_t start = offset;
      if (!window_.empty() && offset < window_offset_) {
        const std::uint64_t end = offset + n;
        start = end > kWindowSize ? std::min(offset, end - kWindowSize) : 0;
      }
      const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(
          std::max<std::uint64_t>(offset - start + n, kWindowSize), file_.length - start));
      // Read beside the window, which stays as it was where the read fails.
      spare_.resize(want);
      spare_.resize(disk_.ReadAt(handle_.handle(), start,
                                 reinterpret_cast<unsigned char*>(spare_.data()), want));
      window_.swap(spare_);
      window_offset_ = start;
    });
  }
  // A file that shrank meanwhile gives what it still holds.
  const auto from = static_cast<std::size_t>(offset - window_offset_);
  if (from < window_.size()) stored.assign(window_, from, std::min(n, window_.size() - from));
}

void StoredTexts::Finish() {
  NamingFile(file_.name, [&] { handle_.Close(); });
}

Queue ReadQueueFiles(Disk& disk, const Text& game_dir) {
  Queue queue;
  const MessageFiles files = MessageFilesIn(game_dir);
  queue.pointer_file.name = files.pointer_file.bytes();
  queue.text_file.name = files.text_file.bytes();
  disk.SpellAlike(queue.text_file.name, queue.pointer_file.name);
  // The game directory, found once: both files are read from it, whatever
  // becomes of its name meanwhile.
  NamingFile(game_dir.bytes(), [&] { disk.UseDirectory(game_dir.bytes()); });
  for (QueueFileInfo* file : {&queue.pointer_file, &queue.text_file}) {
    std::vector<std::string> spellings =
        NamingFile(file->name, [&] { return disk.Spellings(file->name); });
    if (spellings.size() > 1) file->spellings = std::move(spellings);
  }
  ReadIndex(disk, queue.pointer_file, queue.index);

  QueueFileInfo& text = queue.text_file;
  std::optional<DiskFile> opened = OpenQueueFile(disk, text);
  if (!opened) return queue;
  NamingFile(text.name, [&] { opened->Close(); });

  StoredTexts texts(disk, text);
  std::string stored;
  for (QueueEntry& e : queue.index.entries) {
    texts.Read(e, stored);
    e.text_whole = e.length > 0 && stored.size() == static_cast<std::size_t>(e.length);
    e.text_hash = HashBytes(stored);
  }
  texts.Finish();
  return queue;
}

std::optional<std::vector<QueueEntry>> ReadEntriesBeyondCount(Disk& disk, const Queue& queue,
                                                              std::size_t most) {
  const QueueIndex& index = queue.index;
  const std::uint64_t beyond = index.BytesBeyondCount();
  // A file that holds more there is refused unread, however long it is.
  if (beyond > static_cast<std::uint64_t>(most) * kMessagePointerSize) return std::nullopt;
  const std::string bytes = ReadBytes(disk, queue.pointer_file.name, index.CountedLength(),
                                      static_cast<std::size_t>(beyond));
  std::vector<QueueEntry> entries;
  for (std::size_t at = 0; at + kMessagePointerSize <= bytes.size(); at += kMessagePointerSize) {
    QueueEntry e;
    static_cast<MessagePointer&>(e) = GetMessagePointer(Bytes(bytes) + at);
    e.number = index.count + 1 + static_cast<int>(at / kMessagePointerSize);
    entries.push_back(e);
  }
  return entries;
}

namespace {

// Opened for writing under the disk's own rules (regular files with one
// name, not read-only); the file must be the one read, of the same length:
// under the lock, anything else is another program's doing.
void OpenChecked(Disk& disk, const QueueFileInfo& file, DiskFile& slot) {
  slot = DiskFile(disk, disk.Open(file.name, OpenMode::kReadWrite));
  const std::optional<FileId> now = file.identity ? disk.IdentityOf(slot.handle()) : std::nullopt;
  if (disk.Length(slot.handle()) != file.length || (now && *now != *file.identity)) {
    Refuse(file.name, "open for writing", "changed since it was read");
  }
}

void WriteCount(Disk& disk, Disk::Handle pointer_file, std::int16_t count) {
  unsigned char bytes[kCountSize];
  PutInt16(bytes, count);
  disk.WriteAt(pointer_file, 0, bytes, sizeof bytes);
}

}  // namespace

std::optional<CutBackFailure> CutBackQueue(Disk& disk, const Queue& queue, std::int16_t count,
                                           std::optional<std::uint64_t> text_length,
                                           std::uint64_t pointer_length) {
  // Declared so that, after a failure, the pointer file is closed first, as
  // it is opened first.
  DiskFile text_file, pointer_file;
  // A pointer file too short to hold Count gets one.
  const bool indexed = queue.pointer_file.present;
  if (indexed) OpenChecked(disk, queue.pointer_file, pointer_file);
  OpenChecked(disk, queue.text_file, text_file);
  const char* step = "write the new Count";
  std::optional<RunError> failure = CaughtRunError([&] {
    if (indexed && (count != queue.index.count || !queue.HoldsCount())) {
      WriteCount(disk, pointer_file.handle(), count);
    }
    if (text_length) {
      step = "shorten MESS.EXT";
      disk.Truncate(text_file.handle(), *text_length);
    }
    if (indexed) {
      step = "shorten MESSPNT.EXT";
      disk.Truncate(pointer_file.handle(), pointer_length);
    }
    step = "close the files";
    pointer_file.Close();
    text_file.Close();
  });
  if (!failure) return std::nullopt;
  return CutBackFailure{step, std::move(*failure)};
}

void CheckCutBack(Disk& disk, const Queue& queue) {
  DiskFile text_file, pointer_file;
  if (queue.pointer_file.present) OpenChecked(disk, queue.pointer_file, pointer_file);
  OpenChecked(disk, queue.text_file, text_file);
  pointer_file.Close();
  text_file.Close();
}

}  // namespace tamor
