#include "tamor_messages/queue_files.h"

#include "run/run_error.h"

namespace tamor::tamor_messages {

namespace {

// Closes the file however the read ends; a failing close after a good read
// is a failure of the read.
class ReadOnlyFile {
 public:
  ReadOnlyFile(Disk& disk, const std::string& name)
      : disk_(disk), handle_(disk.Open(name, OpenMode::kRead)) {}
  ReadOnlyFile(const ReadOnlyFile&) = delete;
  ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;
  ~ReadOnlyFile() {
    if (!open_) return;
    try {
      disk_.Close(handle_);
    } catch (const RunError&) {
      // Already failing with the error that left the file open.
    }
  }
  Disk::Handle handle() const { return handle_; }
  void Close() {
    open_ = false;
    disk_.Close(handle_);
  }

 private:
  Disk& disk_;
  Disk::Handle handle_;
  bool open_ = true;
};

}  // namespace

std::string ReadWholeFile(Disk& disk, const std::string& name) {
  ReadOnlyFile file(disk, name);
  std::string bytes(disk.Length(file.handle()), '\0');
  const std::size_t got = disk.ReadAt(file.handle(), 0,
                                      reinterpret_cast<unsigned char*>(bytes.data()),
                                      bytes.size());
  bytes.resize(got);  // a file that shrank meanwhile is taken as it is now
  file.Close();
  return bytes;
}

QueueFiles ReadQueueFiles(Disk& disk, const Text& game_dir) {
  QueueFiles files;
  files.pointer_name = game_dir.bytes() + "MESSPNT.EXT";
  files.text_name = game_dir.bytes() + "MESS.EXT";
  for (auto [name, bytes] : {std::pair{&files.pointer_name, &files.pointer_bytes},
                             std::pair{&files.text_name, &files.text_bytes}}) {
    try {
      *bytes = ReadWholeFile(disk, *name);
    } catch (const RunError& e) {
      throw QueueReadFailure{*name, e.number()};
    }
  }
  return files;
}

}  // namespace tamor::tamor_messages
