/*
 * Keeps a run's file changes in memory over a disk that is only read. Changes are held by file
 * name and not by handle, so every open handle of a name sees the same contents, while each handle
 * may own a read handle underneath for the bytes not yet replaced. Open decides whether a name
 * starts from the disk or from nothing, Write and Truncate edit the record, and ReadAt lays the
 * written runs over what is left of the base.
 */
#include "tamor_messages/preview_disk.h"

#include <algorithm>
#include <cstring>

#include "ground/run_error.h"

namespace tamor::tamor_messages {

PreviewDisk::~PreviewDisk() {
  // Only read; nothing is lost where a close fails.
  for (auto& [handle, file] : open_) {
    if (file.under) under_.CloseAfterFailure(*file.under);
  }
}

void PreviewDisk::UseDirectory(const std::string& name) { under_.UseDirectory(name); }

void PreviewDisk::SpellAlike(const std::string& a, const std::string& b) {
  under_.SpellAlike(a, b);
}

void PreviewDisk::LockDirectory(const std::string& name) {
  // A repeated request for the same directory replays the first outcome, failure included, without
  // going to the disk again.
  if (lock_ && lock_->name == name) {
    if (lock_->failure) throw *lock_->failure;
    return;
  }
  // The failure is stored before it is thrown, so that the next call can find it.
  lock_ = Lock{name, CaughtRunError([&] { under_.LockDirectory(name); })};
  if (lock_->failure) throw *lock_->failure;
}

PreviewDisk::OpenFile& PreviewDisk::Get(Handle h) {
  auto it = open_.find(h);
  if (it == open_.end()) throw RunError(err::kBadFileName);
  return it->second;
}

std::optional<Disk::Handle> PreviewDisk::OpenUnder(const std::string& name) {
  return under_.OpenIfExists(name, OpenMode::kRead);
}

Disk::Handle PreviewDisk::Open(const std::string& name, OpenMode mode) {
  const bool creates = mode == OpenMode::kCreateMissing || mode == OpenMode::kCreateTruncate;
  OpenFile file{name, mode != OpenMode::kRead, std::nullopt};
  auto changed = files_.find(name);
  if (changed != files_.end()) {
    Changes& c = changed->second;
    if (!c.exists && !creates) throw RunError(err::kFileNotFound);
    // Deleted by the run: made anew in the directory.
    if (!c.exists) under_.CheckOpen(name, mode, true);
    // A fresh record has base length 0, which cuts the name off from the old bytes underneath, for
    // handles opened earlier as well.
    if (!c.exists || mode == OpenMode::kCreateTruncate) c = Changes{};
    // The file underneath is needed only while some of its bytes still show through.
    if (c.base_length > 0) file.under = OpenUnder(name);
  } else {
    if (file.writable) under_.CheckOpen(name, mode, false);
    // Missing underneath: the create makes it here; any other failure of
    // the directory or the file is the open's own.
    file.under = OpenUnder(name);
    if (!file.under && !creates) throw RunError(err::kFileNotFound);
    // A created or emptied file is recorded at once, so it counts as changed even if nothing is
    // ever written to it.
    if (!file.under || mode == OpenMode::kCreateTruncate) {
      files_[name] = Changes{};
      if (file.under) {
        under_.Close(*file.under);
        file.under.reset();
      }
    }
  }
  const Handle h = next_handle_++;
  open_.emplace(h, std::move(file));
  return h;
}

// Copies no contents: the record starts with the whole file underneath as its base and no written
// runs. The reference points into files_, where later insertions leave it valid.
PreviewDisk::Changes& PreviewDisk::ChangesOf(OpenFile& file) {
  auto it = files_.find(file.name);
  if (it != files_.end()) return it->second;
  // The first change of a file read so far from underneath.
  Changes c;
  c.base_length = file.under ? under_.Length(*file.under) : 0;
  c.length = c.base_length;
  return files_.emplace(file.name, std::move(c)).first->second;
}

std::size_t PreviewDisk::ReadAt(Handle h, std::uint64_t offset, unsigned char* buf, std::size_t n) {
  OpenFile& file = Get(h);
  auto it = files_.find(file.name);
  if (it == files_.end()) return file.under ? under_.ReadAt(*file.under, offset, buf, n) : 0;
  const Changes& c = it->second;
  if (offset >= c.length) return 0;
  const auto got = static_cast<std::size_t>(std::min<std::uint64_t>(n, c.length - offset));
  // Zeros come first, since neither the base nor a run may cover a gap. With a base of 100 bytes
  // and a write at offset 120, offsets 100 to 119 read as zeros.
  std::memset(buf, 0, got);
  if (file.under && offset < c.base_length) {
    const auto from_base =
        static_cast<std::size_t>(std::min<std::uint64_t>(got, c.base_length - offset));
    under_.ReadAt(*file.under, offset, buf, from_base);
  }
  // The runs written over the range, each where it lies.
  auto run = c.written.upper_bound(offset);
  // upper_bound finds the first run that starts after the offset; the one before it may still
  // reach into the range.
  if (run != c.written.begin()) --run;
  for (; run != c.written.end() && run->first < offset + got; ++run) {
    const std::uint64_t run_end = run->first + run->second.size();
    if (run_end <= offset) continue;
    const std::uint64_t from = std::max(offset, run->first);
    const std::uint64_t to = std::min<std::uint64_t>(offset + got, run_end);
    std::memcpy(buf + (from - offset), run->second.data() + (from - run->first),
                static_cast<std::size_t>(to - from));
  }
  return got;
}

// Keeps the runs apart from each other, which ReadAt relies on. With "abcdef" at 10, writing "XY"
// at 12 saves the prefix "ab" and the suffix "ef", erases the old run and stores "abXYef" at 10.
void PreviewDisk::Write(Changes& c, std::uint64_t offset, std::string_view bytes) {
  const std::uint64_t end = offset + bytes.size();
  // The runs this one touches or adjoins become one.
  std::uint64_t start = offset;
  std::string merged;
  auto run = c.written.upper_bound(offset);
  if (run != c.written.begin()) {
    auto before = std::prev(run);
    if (before->first + before->second.size() >= offset) run = before;
  }
  std::string prefix, suffix;
  while (run != c.written.end() && run->first <= end) {
    const std::uint64_t run_end = run->first + run->second.size();
    // Only the first run met can begin before the new bytes, so the prefix is set at most once.
    if (run->first < start) {
      prefix = run->second.substr(0, static_cast<std::size_t>(start - run->first));
      start = run->first;
    }
    if (run_end > end) suffix = run->second.substr(static_cast<std::size_t>(end - run->first));
    run = c.written.erase(run);
  }
  merged = prefix;
  merged.append(bytes);
  merged += suffix;
  c.written.emplace(start, std::move(merged));
  c.length = std::max(c.length, end);
}

void PreviewDisk::WriteAt(Handle h, std::uint64_t offset, const unsigned char* data,
                          std::size_t n) {
  OpenFile& file = Get(h);
  if (!file.writable) throw RunError(err::kPathFileAccess);
  // An empty write returns before ChangesOf, so it does not mark the file as changed.
  if (n == 0) return;
  Write(ChangesOf(file), offset, std::string_view(reinterpret_cast<const char*>(data), n));
}

std::uint64_t PreviewDisk::Length(Handle h) {
  OpenFile& file = Get(h);
  auto it = files_.find(file.name);
  if (it != files_.end()) return it->second.length;
  return file.under ? under_.Length(*file.under) : 0;
}

void PreviewDisk::Remove(const std::string& name) {
  auto it = files_.find(name);
  if (it != files_.end()) {
    if (!it->second.exists) throw RunError(err::kFileNotFound);
  } else {
    under_.CheckRemove(name);
    bool there = true;
    // There but not to be read (not a regular file, say): the delete takes
    // its name all the same.
    WithIgnoreHandler([&] {
      if (std::optional<Handle> under = OpenUnder(name)) {
        under_.Close(*under);
      } else {
        there = false;
      }
    });
    if (!there) throw RunError(err::kFileNotFound);
  }
  Changes gone;
  // The record stays as a marker of the deletion. Without it, a later Open would fall through and
  // find the file still on the disk.
  gone.exists = false;
  files_[name] = std::move(gone);
}

void PreviewDisk::Truncate(Handle h, std::uint64_t length) {
  OpenFile& file = Get(h);
  if (!file.writable) throw RunError(err::kPathFileAccess);
  Changes& c = ChangesOf(file);
  if (c.length <= length) return;
  c.length = length;
  // The base shrinks for good, so bytes cut off cannot return when the file grows again.
  // Truncating a base of 100 to 40 and then writing at 60 leaves zeros at 40 to 59.
  c.base_length = std::min(c.base_length, length);
  for (auto run = c.written.begin(); run != c.written.end();) {
    if (run->first >= length) {
      run = c.written.erase(run);
      continue;
    }
    if (run->first + run->second.size() > length) {
      // A run that straddles the new end keeps its front part: one of 10 bytes at 35, cut at 40,
      // keeps 5.
      run->second.resize(static_cast<std::size_t>(length - run->first));
    }
    ++run;
  }
}

void PreviewDisk::Close(Handle h) {
  OpenFile& file = Get(h);
  // The handle underneath is copied out first because erasing the entry destroys the file it
  // refers to.
  std::optional<Handle> under = file.under;
  open_.erase(h);
  if (under) under_.Close(*under);
}

}  // namespace tamor::tamor_messages
