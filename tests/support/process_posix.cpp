/*
 * Starts a child with fork and execve, reads its output and error through two pipes, and gives
 * back both texts with the exit status. The pipes are polled together, so a child that fills one
 * is not stuck while the parent waits on the other. One deadline, set just after the fork, covers
 * the reading and then the wait for the end in WaitForChild. A child that cannot be set up reports
 * it by its exit status: 125 for the size limit, 126 for the directory, 127 for the program.
 */
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <stdexcept>

#include "support/process.h"

extern char** environ;

namespace tamor::testing {

ProcessResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                         const std::string& directory, const ProcessOptions& options) {
  // Everything the child needs is made before the fork: it only calls
  // what is safe between fork and exec, as other threads may hold locks.
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  // The test's environment, with the options' entries in place of those of
  // the same names.
  std::vector<std::string> environment;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const char* equals = std::strchr(*entry, '=');
    // Includes the '=', so that "HOME=" (5 characters) matches an extra "HOME=/b" but not
    // "HOMEDIR=/b".
    const std::size_t name_size =
        equals != nullptr ? static_cast<std::size_t>(equals - *entry) + 1 : std::strlen(*entry);
    bool replaced = false;
    for (const std::string& extra : options.environment) {
      replaced = replaced || extra.compare(0, name_size, *entry, name_size) == 0;
    }
    if (!replaced) environment.emplace_back(*entry);
  }
  environment.insert(environment.end(), options.environment.begin(), options.environment.end());
  // Pointers are taken only after the last insert, since growth of the vector could move the
  // strings.
  std::vector<char*> envp;
  for (std::string& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  const int timeout_seconds =
      options.timeout_seconds > 0 ? options.timeout_seconds : kDefaultTimeoutSeconds;
  int out_pipe[2], err_pipe[2];
  // Close-on-exec, so that no other child started meanwhile holds them open.
  if (pipe2(out_pipe, O_CLOEXEC) != 0 || pipe2(err_pipe, O_CLOEXEC) != 0) {
    throw std::runtime_error("pipe");
  }
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork");
  if (pid == 0) {
    // The copies that dup2 makes are not close-on-exec, so descriptors 0 to 2 survive the exec
    // while the pipes' own descriptors close.
    const int null_in = open("/dev/null", O_RDONLY);
    dup2(null_in, STDIN_FILENO);
    dup2(options.stdout_fd >= 0 ? options.stdout_fd : out_pipe[1], STDOUT_FILENO);
    dup2(err_pipe[1], STDERR_FILENO);
    if (options.close_stdout) close(STDOUT_FILENO);
    if (options.file_size_limit != 0) {
      // An ignored signal stays ignored across exec, so the default is restored here for the child
      // to start with.
      signal(SIGXFSZ, SIG_DFL);
      const rlimit limit{options.file_size_limit, options.file_size_limit};
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(125);
    }
    // Comes before the exec, so a relative program path is resolved from this directory.
    if (chdir(directory.c_str()) != 0) _exit(126);
    execve(program.c_str(), argv.data(), envp.data());
    // Reached only when the exec fails. _exit leaves the parent's exit handlers and unflushed
    // buffers, copied by the fork, alone.
    _exit(127);
  }
  // While the parent held a write end, its reads would never see the end of the pipe.
  close(out_pipe[1]);
  close(err_pipe[1]);
  ProcessResult result;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeout_seconds);
  pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
  std::string* sinks[2] = {&result.out, &result.err};
  int open_count = 2;
  while (open_count > 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      kill(pid, SIGKILL);
      result.timed_out = true;
      break;
    }
    const int wait_ms = static_cast<int>(left.count());
    const int ready = poll(fds, 2, wait_ms);
    // A signal cut the wait short; the next round works out the time left afresh.
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) break;
    for (int i = 0; i < 2; ++i) {
      // A pipe closed with nothing left in it may report POLLHUP alone; the read then gives 0 and
      // the pipe is retired. poll skips the entries set to -1.
      if (fds[i].fd < 0 || (fds[i].revents & (POLLIN | POLLHUP)) == 0) continue;
      char buf[4096];
      const ssize_t got = read(fds[i].fd, buf, sizeof buf);
      if (got > 0) {
        sinks[i]->append(buf, static_cast<std::size_t>(got));
      } else {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open_count;
      }
    }
  }
  for (const pollfd& fd : fds) {
    if (fd.fd >= 0) close(fd.fd);
  }
  // A child may close both pipes and still not end: it is held to the same limit.
  result.status = WaitForChild(pid, deadline, &result.timed_out);
  return result;
}

int WaitForChild(int pid, std::chrono::steady_clock::time_point deadline, bool* timed_out) {
  int status = 0;
  // waitpid gives 0 while the child runs, so this looks again about every millisecond.
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() >= deadline) {
      kill(pid, SIGKILL);
      // Collects the killed child, which would otherwise remain as a zombie.
      waitpid(pid, &status, 0);
      if (timed_out != nullptr) *timed_out = true;
      return -1;
    }
    usleep(1000);
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace tamor::testing
