#include "tamor_messages/queue_files.h"

#include <algorithm>

#include "ground/run_error.h"
#include "messages/message_files.h"
#include "messages/message_format.h"

namespace tamor::tamor_messages {

namespace {

// 64-bit FNV-1a.
std::uint64_t HashBytes(std::string_view bytes) {
  std::uint64_t hash = 14695981039346656037ULL;
  for (char c : bytes) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ULL;
  }
  return hash;
}

// The pointer file's name, presence, length and first bytes.
std::optional<ReadFailure> ReadIndex(Disk& disk, QueueFileInfo& info, QueueIndex& index) {
  Disk::Handle handle = 0;
  try {
    const std::optional<Disk::Handle> opened = disk.OpenIfExists(info.name, OpenMode::kRead);
    if (!opened) return std::nullopt;
    handle = *opened;
  } catch (const RunError& e) {
    return ReadFailureOf(e, info.name);
  }
  info.present = true;
  try {
    info.length = disk.Length(handle);
    std::string bytes(kCountSize, '\0');
    auto* data = reinterpret_cast<unsigned char*>(bytes.data());
    bytes.resize(disk.ReadAt(handle, 0, data, kCountSize));
    const PointerIndex head = ReadPointerIndex(bytes, info.length);
    const std::size_t wanted = IndexBytesToRead(head.count, info.length);
    if (wanted > bytes.size() && bytes.size() == kCountSize) {
      bytes.resize(wanted);
      data = reinterpret_cast<unsigned char*>(bytes.data());
      const std::size_t got =
          disk.ReadAt(handle, kCountSize, data + kCountSize, wanted - kCountSize);
      bytes.resize(kCountSize + got);  // a file that shrank meanwhile is taken as it is now
    }
    const PointerIndex read = ReadPointerIndex(bytes, info.length);
    index.file_length = read.file_length;
    index.count = read.count;
    index.entries.reserve(read.entries.size());
    for (const MessagePointer& pointer : read.entries) {
      index.entries.push_back({pointer, static_cast<int>(index.entries.size() + 1)});
    }
  } catch (const RunError& e) {
    disk.CloseAfterFailure(handle);
    return ReadFailureOf(e, info.name);
  }
  try {
    disk.Close(handle);
  } catch (const RunError& e) {
    return ReadFailureOf(e, info.name);
  }
  return std::nullopt;
}

}  // namespace

MessageTexts::~MessageTexts() {
  if (!handle_) return;
  try {
    disk_.Close(*handle_);
  } catch (const RunError&) {
    // Already failing, or the caller did not ask.
  }
}

std::optional<ReadFailure> MessageTexts::Read(const QueueEntry& entry, std::string& stored) {
  stored.clear();
  if (entry.length <= 0 || entry.position < 1) return std::nullopt;
  const auto offset = static_cast<std::uint64_t>(entry.position) - 1;
  if (offset >= file_.length) return std::nullopt;
  const auto n = static_cast<std::size_t>(
      std::min<std::uint64_t>(static_cast<std::uint64_t>(entry.length), file_.length - offset));
  const bool in_window = offset >= window_offset_ && offset + n <= window_offset_ + window_.size();
  if (!in_window) {
    try {
      if (!handle_) handle_ = disk_.Open(file_.name, OpenMode::kRead);
      // The window starts at the text; read backwards (a block taken from
      // its end), it ends with the text, so the texts before it are in it.
      std::uint64_t start = offset;
      if (!window_.empty() && offset < window_offset_) {
        const std::uint64_t end = offset + n;
        start = end > kWindowSize ? std::min(offset, end - kWindowSize) : 0;
      }
      const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(
          std::max<std::uint64_t>(offset - start + n, kWindowSize), file_.length - start));
      window_.resize(want);
      window_offset_ = start;
      window_.resize(
          disk_.ReadAt(*handle_, start, reinterpret_cast<unsigned char*>(window_.data()), want));
    } catch (const RunError& e) {
      window_.clear();
      return ReadFailureOf(e, file_.name);
    }
  }
  // A file that shrank meanwhile gives what it still holds.
  const auto from = static_cast<std::size_t>(offset - window_offset_);
  if (from < window_.size()) stored.assign(window_, from, std::min(n, window_.size() - from));
  return std::nullopt;
}

std::optional<ReadFailure> MessageTexts::Finish() {
  if (!handle_) return std::nullopt;
  const Disk::Handle handle = *handle_;
  handle_.reset();
  try {
    disk_.Close(handle);
  } catch (const RunError& e) {
    return ReadFailureOf(e, file_.name);
  }
  return std::nullopt;
}

std::variant<Queue, ReadFailure> ReadQueue(Disk& disk, const Text& game_dir) {
  Queue queue;
  const MessageFiles files = MessageFilesIn(game_dir);
  queue.pointer_file.name = files.messpnt_path.bytes();
  queue.text_file.name = files.mess_path.bytes();
  for (QueueFileInfo* file : {&queue.pointer_file, &queue.text_file}) {
    try {
      std::vector<std::string> spellings = disk.Spellings(file->name);
      if (spellings.size() > 1) file->spellings = std::move(spellings);
    } catch (const RunError& e) {
      return ReadFailureOf(e, file->name);
    }
  }
  if (auto failure = ReadIndex(disk, queue.pointer_file, queue.index)) return *failure;

  QueueFileInfo& text = queue.text_file;
  try {
    const std::optional<Disk::Handle> opened = disk.OpenIfExists(text.name, OpenMode::kRead);
    if (!opened) return queue;
    const Disk::Handle handle = *opened;
    text.present = true;
    try {
      text.length = disk.Length(handle);
    } catch (const RunError&) {
      disk.CloseAfterFailure(handle);
      throw;
    }
    disk.Close(handle);
  } catch (const RunError& e) {
    return ReadFailureOf(e, text.name);
  }

  MessageTexts texts(disk, text);
  std::string stored;
  for (QueueEntry& e : queue.index.entries) {
    if (auto failure = texts.Read(e, stored)) return *failure;
    e.text_whole = e.length > 0 && stored.size() == static_cast<std::size_t>(e.length);
    e.text_hash = HashBytes(stored);
  }
  if (auto failure = texts.Finish()) return *failure;
  return queue;
}

}  // namespace tamor::tamor_messages
