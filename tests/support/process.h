// Runs a program as a child process and collects what it wrote.
#pragma once

#include <string>
#include <vector>

namespace tamor::testing {

struct ProcessResult {
  std::string out;
  std::string err;
  int status = -1;  // the exit status; -1 when the child did not exit normally
  bool timed_out = false;  // killed when its time was up
};

struct ProcessOptions {
  int timeout_seconds = 0;    // the child is killed after this long; 0: no limit
  bool close_stdout = false;  // the child starts with standard output closed (POSIX)
};

// Runs `program` with `args` in `directory`, with no standard input. On
// Windows a relative `program` is found from the directory of the running
// test binary, and each argument reaches the child as one argument. Safe to
// call from several threads at once.
ProcessResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                         const std::string& directory, const ProcessOptions& options = {});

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

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& bytes);

}  // namespace tamor::testing
