// A view of a game directory in which every change stays in memory.
//
// Reads fall through to the disk underneath until the run changes a file;
// every write, create, truncate and delete is kept here, and the run's later
// reads see its own changes. The disk underneath is only ever opened for
// reading: nothing on it is created, changed or deleted. Each open for
// writing and each delete of a file the run has not made or changed yet is
// first put to the disk underneath (CheckOpen, CheckRemove), which raises
// what the real open or delete would: a link, a read-only file, a file the
// system would not let the run write, a read-only mount. A file's
// spellings are the disk's own.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "ground/run_error.h"
#include "platform/disk.h"

namespace tamor::tamor_messages {

class PreviewDisk : public Disk {
 public:
  explicit PreviewDisk(Disk& underneath) : under_(underneath) {}
  PreviewDisk(const PreviewDisk&) = delete;
  PreviewDisk& operator=(const PreviewDisk&) = delete;
  ~PreviewDisk() override;

  // The run's lock is the real one: a preview waits for a run in progress
  // and a run for the preview, so neither sees the other half done. It is
  // taken once: the preview takes it before it reads anything, and the
  // run's own lock of the same directory then finds it held (or meets the
  // same failure again, without a second wait).
  void UseDirectory(const std::string& name) override;
  void SpellAlike(const std::string& a, const std::string& b) override;
  void LockDirectory(const std::string& name) override;
  Handle Open(const std::string& name, OpenMode mode) override;
  std::size_t ReadAt(Handle h, std::uint64_t offset, unsigned char* buf, std::size_t n) override;
  void WriteAt(Handle h, std::uint64_t offset, const unsigned char* data, std::size_t n) override;
  std::uint64_t Length(Handle h) override;
  void Remove(const std::string& name) override;
  void Close(Handle h) override;
  void Truncate(Handle h, std::uint64_t length) override;
  // The look of the disk underneath, for a file the run has not changed yet.
  void LookAheadOfWriting(const std::string& name, bool made_anew) override {
    if (!Changed(name)) under_.LookAheadOfWriting(name, made_anew);
  }
  std::vector<std::string> Spellings(const std::string& name) override {
    return under_.Spellings(name);
  }

  // Whether the run changed, created or deleted the file of this name.
  bool Changed(const std::string& name) const { return files_.count(name) != 0; }
  // Whether the run deleted or emptied the file underneath of this name, or
  // made it where there was none: nothing of the file underneath is left.
  bool MadeAnew(const std::string& name) const {
    const auto it = files_.find(name);
    return it != files_.end() && it->second.base_length == 0;
  }

 private:
  // A file the run has changed: what is left of the file underneath (its
  // first `base_length` bytes), the runs of bytes written over it, and its
  // length now.
  struct Changes {
    bool exists = true;
    std::uint64_t base_length = 0;
    std::map<std::uint64_t, std::string> written;  // by offset; never overlapping
    std::uint64_t length = 0;
  };
  struct OpenFile {
    std::string name;
    bool writable = false;
    std::optional<Handle> under;  // the file underneath, opened for reading
  };

  OpenFile& Get(Handle h);
  // The file underneath opened for reading; none when missing.
  std::optional<Handle> OpenUnder(const std::string& name);
  Changes& ChangesOf(OpenFile& file);
  void Write(Changes& c, std::uint64_t offset, std::string_view bytes);

  struct Lock {
    std::string name;
    std::optional<RunError> failure;  // the lock could not be taken
  };

  Disk& under_;
  std::optional<Lock> lock_;
  std::map<std::string, Changes> files_;
  std::map<Handle, OpenFile> open_;
  Handle next_handle_ = 1;
};

}  // namespace tamor::tamor_messages
