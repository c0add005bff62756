#include "support/syscall_faults_posix.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/user.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <string_view>
#include <thread>

namespace tamor::testing {

namespace {

std::string FdPath(pid_t pid, unsigned long long fd) {
  const std::string link = "/proc/" + std::to_string(pid) + "/fd/" + std::to_string(fd);
  char target[4096];
  const ssize_t n = ::readlink(link.c_str(), target, sizeof target);
  return n > 0 ? std::string(target, static_cast<std::size_t>(n)) : std::string();
}

}  // namespace

FaultedRun RunWithSyscallFault(const std::string& program, const std::vector<std::string>& args,
                               const std::string& directory, const SyscallFault& fault) {
  FaultedRun run;
#if defined(__linux__) && defined(__x86_64__)
  char out_name[] = "/tmp/tamor-traced-out-XXXXXX";
  char err_name[] = "/tmp/tamor-traced-err-XXXXXX";
  const int out = ::mkstemp(out_name);
  const int err = ::mkstemp(err_name);
  if (out < 0 || err < 0) return run;
  std::vector<std::string> argv_text{program};
  argv_text.insert(argv_text.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : argv_text) argv.push_back(a.data());
  argv.push_back(nullptr);
  // The environment, but a sanitized program's leak check off: it cannot
  // run under a tracer, and would end the run with its own failure.
  std::vector<std::string> environment_text;
  const char* asan = std::getenv("ASAN_OPTIONS");
  for (char** e = environ; *e != nullptr; ++e) {
    if (std::string_view(*e).starts_with("ASAN_OPTIONS=")) continue;
    environment_text.emplace_back(*e);
  }
  environment_text.push_back("ASAN_OPTIONS=" + std::string(asan != nullptr ? asan : "") +
                             ":detect_leaks=0");
  std::vector<char*> environment;
  for (std::string& e : environment_text) environment.push_back(e.data());
  environment.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int in = ::open("/dev/null", O_RDONLY);
    ::dup2(in, STDIN_FILENO);
    ::dup2(out, STDOUT_FILENO);
    ::dup2(err, STDERR_FILENO);
    for (int fd = 3; fd < 1024; ++fd) ::close(fd);
    if (::chdir(directory.c_str()) != 0) ::_exit(125);
    if (::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) ::_exit(124);
    ::raise(SIGSTOP);
    ::execve(program.c_str(), argv.data(), environment.data());
    ::_exit(127);
  }
  ::close(out);
  ::close(err);
  std::atomic<bool> done{false}, killed{false};
  std::thread watchdog([&] {
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::seconds(kDefaultTimeoutSeconds);
    while (!done && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (!done) {
      killed = true;
      ::kill(pid, SIGKILL);
    }
  });
  int status = 0;
  ::waitpid(pid, &status, 0);
  bool tracing = WIFSTOPPED(status) &&
                 ::ptrace(PTRACE_SETOPTIONS, pid, nullptr,
                          reinterpret_cast<void*>(PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL)) == 0;
  run.traced = tracing;
  int seen = 0;
  bool in_call = false, fail_at_exit = false;
  int signal = 0;
  while (true) {
    if (::ptrace(tracing ? PTRACE_SYSCALL : PTRACE_CONT, pid, nullptr,
                 reinterpret_cast<void*>(static_cast<long>(signal))) != 0) {
      break;
    }
    signal = 0;
    if (::waitpid(pid, &status, 0) != pid) break;
    if (WIFEXITED(status) || WIFSIGNALED(status)) break;
    if (!WIFSTOPPED(status)) continue;
    if (WSTOPSIG(status) != (SIGTRAP | 0x80)) {
      if (WSTOPSIG(status) != SIGTRAP) signal = WSTOPSIG(status);
      continue;
    }
    user_regs_struct regs{};
    if (::ptrace(PTRACE_GETREGS, pid, nullptr, &regs) != 0) continue;
    if (!in_call) {
      in_call = true;
      const long number = static_cast<long>(regs.orig_rax);
      if (run.injected ||
          std::find(fault.numbers.begin(), fault.numbers.end(), number) == fault.numbers.end()) {
        continue;
      }
      if (!fault.file.empty() && FdPath(pid, regs.rdi).find(fault.file) == std::string::npos) {
        continue;
      }
      if (++seen != fault.nth) continue;
      run.injected = true;
      if (fault.error != 0) {
        regs.orig_rax = static_cast<unsigned long long>(-1);  // not made
        fail_at_exit = true;
      } else if (fault.count) {
        regs.rdx = std::min<unsigned long long>(regs.rdx, *fault.count);
      }
      ::ptrace(PTRACE_SETREGS, pid, nullptr, &regs);
    } else {
      in_call = false;
      if (fail_at_exit) {
        fail_at_exit = false;
        regs.rax = static_cast<unsigned long long>(-static_cast<long long>(fault.error));
        ::ptrace(PTRACE_SETREGS, pid, nullptr, &regs);
      }
    }
  }
  if (!WIFEXITED(status) && !WIFSIGNALED(status)) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
  }
  done = true;
  watchdog.join();
  run.result.timed_out = killed;
  run.result.status = WIFEXITED(status) && !killed ? WEXITSTATUS(status) : -1;
  run.result.out = ReadFile(out_name);
  run.result.err = ReadFile(err_name);
  ::unlink(out_name);
  ::unlink(err_name);
#else
  (void)program;
  (void)args;
  (void)directory;
  (void)fault;
#endif
  return run;
}

}  // namespace tamor::testing
