/*
 * Runs a program as a ptraced child and tampers with chosen system calls. The child redirects its
 * streams, prepares its session and /proc as asked, and stops itself before execve; the parent
 * then resumes it from one system call stop to the next. At the entry of a call the parent matches
 * it against the fault and may rewrite its registers; at the exit it sets the error, flips the
 * inode number or calls `after`. A watchdog thread bounds the run by killing the child. Off Linux
 * on x86-64 the result comes back with its defaults.
 */
#include "support/syscall_faults_posix.h"

#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/user.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string_view>
#include <thread>

namespace tamor::testing {

namespace {

// readlink adds no NUL, so the length comes from its result. A descriptor that cannot be read
// gives an empty path, which no non-empty `file` filter matches.
std::string FdPath(pid_t pid, unsigned long long fd) {
  const std::string link = "/proc/" + std::to_string(pid) + "/fd/" + std::to_string(fd);
  char target[4096];
  const ssize_t n = ::readlink(link.c_str(), target, sizeof target);
  return n > 0 ? std::string(target, static_cast<std::size_t>(n)) : std::string();
}

#if defined(__linux__) && defined(__x86_64__)

// The text at `address` in the traced program's memory, up to its NUL.
std::string StringAt(pid_t pid, unsigned long long address) {
  const std::string mem = "/proc/" + std::to_string(pid) + "/mem";
  const int fd = ::open(mem.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  char buffer[4096];
  const ssize_t n = ::pread(fd, buffer, sizeof buffer, static_cast<off_t>(address));
  ::close(fd);
  if (n <= 0) return {};
  return std::string(buffer, ::strnlen(buffer, static_cast<std::size_t>(n)));
}

// The path argument of a call on a directory's descriptor (...at), if it
// is one.
std::string PathArgument(pid_t pid, const user_regs_struct& regs) {
  switch (regs.orig_rax) {
    case SYS_openat:
    case SYS_newfstatat:
    case SYS_unlinkat:
    case SYS_faccessat:
    case SYS_faccessat2:
    case SYS_statx:
    case SYS_linkat:
    case SYS_renameat:
    case SYS_renameat2:
    case SYS_mkdirat:
    case SYS_mknodat:
    case SYS_readlinkat:
      return StringAt(pid, regs.rsi);
    default:
      return {};
  }
}

// Flips bits of the inode number in the status that a call just stored.
void FlipInode(pid_t pid, const user_regs_struct& regs, unsigned long long flip) {
  // Called at the exit stop, when the kernel has filled the buffer; the register that holds its
  // address depends on the call. Other calls leave `at` 0, and a failed status has nothing to
  // flip.
  unsigned long long at = 0;
  if (regs.orig_rax == SYS_fstat) at = regs.rsi + 8;       // struct stat's st_ino
  if (regs.orig_rax == SYS_newfstatat) at = regs.rdx + 8;  // the same
  if (regs.orig_rax == SYS_statx) at = regs.r8 + 32;       // struct statx's stx_ino
  if (at == 0 || static_cast<long long>(regs.rax) != 0) return;
  const std::string mem = "/proc/" + std::to_string(pid) + "/mem";
  const int fd = ::open(mem.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return;
  std::uint64_t inode = 0;
  if (::pread(fd, &inode, sizeof inode, static_cast<off_t>(at)) == sizeof inode) {
    inode ^= flip;
    (void)!::pwrite(fd, &inode, sizeof inode, static_cast<off_t>(at));
  }
  ::close(fd);
}

// The paths of the program's open descriptors, and its controlling
// terminal's device number, as it begins to exit.
void AtExit(pid_t pid, FaultedRun& run) {
  const std::string fd_dir = "/proc/" + std::to_string(pid) + "/fd";
  if (DIR* dir = ::opendir(fd_dir.c_str())) {
    while (const dirent* e = ::readdir(dir)) {
      if (e->d_name[0] == '.') continue;
      run.open_at_exit.push_back(std::string(e->d_name) + " " +
                                 FdPath(pid, std::stoull(e->d_name)));
    }
    ::closedir(dir);
  }
  std::sort(run.open_at_exit.begin(), run.open_at_exit.end());
  const std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
  // The command name stands in parentheses and may itself hold spaces or ")", so the fields are
  // counted from the last one. In "7 (a) b) S 1 7 7 0" they begin at "S", and the terminal is the
  // fifth, 0.
  const std::size_t end = stat.rfind(')');
  if (end == std::string::npos) return;
  std::istringstream fields(stat.substr(end + 1));
  std::string state, parent, group, session;
  long long terminal = -1;
  if (fields >> state >> parent >> group >> session >> terminal) run.terminal_at_exit = terminal;
}

#endif

}  // namespace

FaultedRun RunWithSyscallFault(const std::string& program, const std::vector<std::string>& args,
                               const std::string& directory, const SyscallFault& fault,
                               const TracedChild& child) {
  FaultedRun run;
#if defined(__linux__) && defined(__x86_64__)
  char out_name[] = "/tmp/tamor-traced-out-XXXXXX";
  char err_name[] = "/tmp/tamor-traced-err-XXXXXX";
  const int out = ::mkstemp(out_name);
  const int err = ::mkstemp(err_name);
  if (out < 0 || err < 0) return run;
  // The child tells through this pipe whether /proc could be hidden.
  int hidden[2];
  if (::pipe2(hidden, O_CLOEXEC) != 0) return run;
  std::vector<std::string> argv_text{program};
  argv_text.insert(argv_text.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // These pointers go into the strings of argv_text, so it must not grow from here on.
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
    // Closes what the test process had open, so that the descriptors listed at exit are the
    // program's own. The pipe's end stays for the report and closes at execve.
    for (int fd = 3; fd < 1024; ++fd) {
      if (fd != hidden[1]) ::close(fd);
    }
    if (::chdir(directory.c_str()) != 0) ::_exit(125);
    if (child.new_session && ::setsid() < 0) ::_exit(123);
    if (child.hide_proc) {
      // The mounts are made private first, so that the tmpfs over /proc does not spread to the
      // parent's namespace, where the tracer still reads /proc.
      const bool done =
          ::unshare(CLONE_NEWNS) == 0 &&
          ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
          ::mount("none", "/proc", "tmpfs", MS_NOSUID | MS_NODEV | MS_NOEXEC, "size=4k") == 0;
      const char said = done ? 'y' : 'n';
      (void)!::write(hidden[1], &said, 1);
      if (!done) ::_exit(122);
    }
    if (::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) ::_exit(124);
    ::raise(SIGSTOP);
    ::execve(program.c_str(), argv.data(), environment.data());
    ::_exit(127);
  }
  ::close(out);
  ::close(err);
  ::close(hidden[1]);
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
  // PTRACE_O_TRACESYSGOOD marks system call stops with 0x80 in the signal, which tells them from a
  // plain SIGTRAP; PTRACE_O_EXITKILL ends the child if the tracer dies.
  bool tracing = WIFSTOPPED(status) &&
                 ::ptrace(PTRACE_SETOPTIONS, pid, nullptr,
                          reinterpret_cast<void*>(PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL)) == 0;
  run.traced = tracing;
  int seen = 0;
  bool in_call = false, fail_at_exit = false, met = false;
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
    // Not a system call stop: a real signal is passed on at the next resume, while a SIGTRAP, such
    // as the one after execve, is swallowed.
    if (WSTOPSIG(status) != (SIGTRAP | 0x80)) {
      if (WSTOPSIG(status) != SIGTRAP) signal = WSTOPSIG(status);
      continue;
    }
    user_regs_struct regs{};
    if (::ptrace(PTRACE_GETREGS, pid, nullptr, &regs) != 0) continue;
    // Entry and exit stops look alike, so in_call alternates between them.
    if (!in_call) {
      in_call = true;
      met = false;
      const long number = static_cast<long>(regs.orig_rax);
      if (number == SYS_exit_group) AtExit(pid, run);
      if ((run.injected && !fault.every) ||
          std::find(fault.numbers.begin(), fault.numbers.end(), number) == fault.numbers.end()) {
        continue;
      }
      if (!fault.file.empty() && FdPath(pid, regs.rdi).find(fault.file) == std::string::npos) {
        continue;
      }
      if (!fault.name.empty() && PathArgument(pid, regs).find(fault.name) == std::string::npos) {
        continue;
      }
      if ((regs.rdx & fault.flags) != fault.flags) continue;
      // Only calls that passed the filters above count. With nth 3, the third alone is met; with
      // `every` and times 2, the third and fourth are, since the fifth reaches 3 + 2.
      if (++seen < fault.nth || (seen > fault.nth && !fault.every)) continue;
      if (fault.times > 0 && seen >= fault.nth + fault.times) continue;
      run.injected = true;
      met = true;
      if (fault.error != 0) {
        // No system call has the number -1, so the kernel does nothing, and the wanted error is
        // put in at the exit stop.
        regs.orig_rax = static_cast<unsigned long long>(-1);  // not made
        fail_at_exit = true;
      } else if (fault.count) {
        // The count is only ever lowered: with 10 in the fault, a read of 4096 becomes 10 and one
        // of 4 stays 4.
        regs.rdx = std::min<unsigned long long>(regs.rdx, *fault.count);
      }
      ::ptrace(PTRACE_SETREGS, pid, nullptr, &regs);
    } else {
      in_call = false;
      if (fail_at_exit) {
        fail_at_exit = false;
        // The kernel returns an error as its negative number: for 5, rax becomes -5, which the C
        // library turns into errno 5.
        regs.rax = static_cast<unsigned long long>(-static_cast<long long>(fault.error));
        ::ptrace(PTRACE_SETREGS, pid, nullptr, &regs);
      }
      if (met && fault.inode_flip != 0) FlipInode(pid, regs, fault.inode_flip);
      if (met && fault.after) fault.after();
    }
  }
  // The loop can also end on a failed ptrace or waitpid; the child is then killed and reaped, so
  // that `status` is final.
  if (!WIFEXITED(status) && !WIFSIGNALED(status)) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
  }
  done = true;
  watchdog.join();
  run.result.timed_out = killed;
  run.result.status = WIFEXITED(status) && !killed ? WEXITSTATUS(status) : -1;
  // Both write ends are closed by now, so the read does not block: without a report from the child
  // it meets the end of the pipe.
  char said = 0;
  run.proc_hidden = ::read(hidden[0], &said, 1) == 1 && said == 'y';
  ::close(hidden[0]);
  run.result.out = ReadFile(out_name);
  run.result.err = ReadFile(err_name);
  ::unlink(out_name);
  ::unlink(err_name);
#else
  (void)program;
  (void)args;
  (void)directory;
  (void)fault;
  (void)child;
#endif
  return run;
}

}  // namespace tamor::testing
