// A scratch directory and whole-file reads and writes, the same on every system.
#pragma once

#include <string>

namespace tamor::testing {

// A fresh, empty directory under the system's temporary directory; removed
// with everything in it when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// Every byte of the file; throws when it cannot be read.
std::string ReadFile(const std::string& path);
// The file made or replaced with exactly these bytes; throws when it cannot be written.
void WriteFile(const std::string& path, const std::string& bytes);

}  // namespace tamor::testing
