// Real failures of the system met by the real binary: a full device, a file
// system that fills up, resource limits, directories and permissions in the
// way, a path too long. Each run is a child process (fork and exec) with its
// limits set in the child; its screen is captured, and its stderr must hold
// exactly the one diagnostic line of a fatal ending (nothing in any other
// ending). Every run is compared with a clean run of the same game directory.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "support/host_records.h"
#include "support/pointer_file.h"
#include "support/process.h"
#include "support/real_runs_posix.h"
#include "support/run_harness.h"
#include "support/temp_files.h"

namespace tamor::testing {
namespace {

namespace fs = std::filesystem;

constexpr uid_t kNobody = 65534;

// The diagnostic line of a fatal ending on `file` (as the system names it,
// relative to the run's directory), whose system error was `system_error`.
std::string Diagnostic(const std::string& file, const std::string& operation, int system_error,
                       int number) {
  return "tamor: " + file + ": " + operation + ": " +
         std::generic_category().message(system_error) + " (error " + std::to_string(number) +
         ")\n";
}

// The same for a refusal of the run's own rules, `why` in its words.
std::string Refusal(const std::string& file, const std::string& operation, const std::string& why) {
  return "tamor: " + file + ": " + operation + ": " + why + " (error 75)\n";
}

// The lines of `text`, a last line without its end marked so.
std::vector<std::string> Split(const std::string& text, const std::string& end) {
  std::vector<std::string> lines = SplitLines(text, end);
  const std::size_t last_end = text.rfind(end);
  const std::size_t from = last_end == std::string::npos ? 0 : last_end + end.size();
  if (from < text.size()) lines.push_back(text.substr(from) + "<unterminated>");
  return lines;
}

// Log lines with the date line (the 8th) masked: two runs differ only there.
std::vector<std::string> MaskedLogLines(const std::string& log) {
  std::vector<std::string> lines = Split(log, "\r\n");
  if (lines.size() > 7) lines[7] = "<date line>";
  return lines;
}

std::vector<std::string> Through(const std::vector<std::string>& lines, const std::string& last) {
  std::vector<std::string> out;
  for (const std::string& line : lines) {
    out.push_back(line);
    if (line == last) return out;
  }
  ADD_FAILURE() << "no line \"" << last << "\"";
  return out;
}

std::vector<std::string> Plus(std::vector<std::string> lines,
                              std::initializer_list<std::string> more) {
  lines.insert(lines.end(), more);
  return lines;
}

// A directory that is removed with everything in it, mounts first.
class ScratchDir {
 public:
  ScratchDir() {
    std::string pattern = (fs::temp_directory_path() / "tamor-real-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "mkdtemp: " << std::strerror(errno);
    path_ = pattern;
    fs::permissions(path_, fs::perms::all);  // an unprivileged child works here too
  }
  ~ScratchDir() {
    for (auto it = mounts_.rbegin(); it != mounts_.rend(); ++it) ::umount2(it->c_str(), MNT_DETACH);
    std::error_code ignored;
    // Undo the modes of the permission cases so everything can be removed.
    for (auto it = fs::recursive_directory_iterator(path_, ignored);
         it != fs::recursive_directory_iterator(); it.increment(ignored)) {
      if (it->is_directory(ignored) && !it->is_symlink(ignored))
        fs::permissions(it->path(), fs::perms::all, ignored);
    }
    fs::remove_all(path_, ignored);
  }
  const fs::path& path() const { return path_; }
  void AddMount(const fs::path& at) { mounts_.push_back(at.string()); }

 private:
  fs::path path_;
  std::vector<std::string> mounts_;
};

// A private mount namespace for this test process, so tmpfs mounts are seen
// by it and its children only. Empty when possible, else why not.
std::string PrivateMounts() {
  static const std::string why = [] {
    if (::geteuid() != 0) return std::string("not root: no private tmpfs can be mounted");
    if (::unshare(CLONE_NEWNS) != 0)
      return "unshare(CLONE_NEWNS): " + std::string(std::strerror(errno));
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
      return "making mounts private: " + std::string(std::strerror(errno));
    }
    return std::string();
  }();
  return why;
}

// Mounts a tmpfs at `at` (created) with the given options; "" when done.
std::string MountTmpfs(ScratchDir& scratch, const fs::path& at, const std::string& options) {
  if (std::string why = PrivateMounts(); !why.empty()) return why;
  fs::create_directories(at);
  if (::mount("tamor-test", at.c_str(), "tmpfs", 0, options.c_str()) != 0) {
    return "mount tmpfs " + options + ": " + std::strerror(errno);
  }
  scratch.AddMount(at);
  fs::permissions(at, fs::perms::all);
  return "";
}

// Where the run's standard output goes.
enum class Console {
  kCaptured,
  kFullDevice,  // /dev/full: every write fails with ENOSPC
  kClosedPipe,  // a pipe whose reading end is closed: every write fails with EPIPE
};

// The first close of the file whose path ends in `file` fails with `error`
// (the close is not made), as a close that reports a write-back failure.
struct CloseFault {
  std::string file;
  int error = 0;
};

struct Limits {
  std::optional<rlim_t> nofile;
  std::optional<rlim_t> fsize;
  bool unprivileged = false;  // run as nobody when the test runs as root
  Console console = Console::kCaptured;
  std::optional<CloseFault> close_fault;
};

Limits FileHandles(rlim_t n) {
  Limits limits;
  limits.nofile = n;
  return limits;
}

Limits FileSize(rlim_t bytes) {
  Limits limits;
  limits.fsize = bytes;
  return limits;
}

Limits ConsoleOf(Console console) {
  Limits limits;
  limits.console = console;
  return limits;
}

Limits Unprivileged() {
  Limits limits;
  limits.unprivileged = true;
  return limits;
}

struct Child {
  std::string screen;
  std::string errors;
  int status = -1;  // exit status, or 128 + signal
};

constexpr int kCannotDropRoot = 126;
constexpr int kCannotReachTheRun = 125;  // the run's directory cannot be entered
constexpr int kNoCloseFaults = 124;      // the system cannot make a close fail

#if defined(__x86_64__)
constexpr std::uint32_t kAuditArch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
constexpr std::uint32_t kAuditArch = AUDIT_ARCH_AARCH64;
#else
constexpr std::uint32_t kAuditArch = 0;
#endif

// A socket message of one byte with room for one descriptor beside it.
struct DescriptorMessage {
  char byte = 'L';
  iovec data{&byte, 1};
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
  msghdr message{};
  DescriptorMessage() {
    message.msg_iov = &data;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
  }
  DescriptorMessage(const DescriptorMessage&) = delete;
  DescriptorMessage& operator=(const DescriptorMessage&) = delete;
};

// In the child, just before exec: every close() it makes from now on waits
// for the answer of a supervisor, which receives the filter's descriptor
// through `socket`. Returns false when the system cannot do this.
bool SuperviseCloses(int socket) {
  if (kAuditArch == 0) return false;
  sock_filter filter[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kAuditArch, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_close, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_USER_NOTIF),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  sock_fprog program{static_cast<unsigned short>(sizeof filter / sizeof filter[0]), filter};
  if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) return false;
  // The listener is close-on-exec: the exec drops it without a close().
  const long listener =
      ::syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, SECCOMP_FILTER_FLAG_NEW_LISTENER, &program);
  if (listener < 0) return false;
  DescriptorMessage sent;
  cmsghdr* header = CMSG_FIRSTHDR(&sent.message);
  header->cmsg_level = SOL_SOCKET;
  header->cmsg_type = SCM_RIGHTS;
  header->cmsg_len = CMSG_LEN(sizeof(int));
  const int fd = static_cast<int>(listener);
  std::memcpy(CMSG_DATA(header), &fd, sizeof fd);
  return ::sendmsg(socket, &sent.message, 0) == 1;
}

// The supervisor of a child's closes: each is made as asked, but the first
// close of the faulty file, which fails instead without being made.
class CloseSupervisor {
 public:
  CloseSupervisor(int socket, CloseFault fault) : fault_(std::move(fault)) {
    pollfd ready{socket, POLLIN, 0};
    if (::poll(&ready, 1, kDefaultTimeoutSeconds * 1000) != 1) return;
    DescriptorMessage received;
    if (::recvmsg(socket, &received.message, MSG_CMSG_CLOEXEC) != 1) return;
    const cmsghdr* header = CMSG_FIRSTHDR(&received.message);
    if (header == nullptr || header->cmsg_type != SCM_RIGHTS) return;
    std::memcpy(&listener_, CMSG_DATA(header), sizeof listener_);
    thread_ = std::thread([this] { Serve(); });
  }
  ~CloseSupervisor() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (listener_ >= 0) ::close(listener_);
  }
  bool failed_one() const { return failed_; }

 private:
  void Serve() {
    while (!stop_) {
      pollfd ready{listener_, POLLIN, 0};
      const int got = ::poll(&ready, 1, 20);
      if (got <= 0 || (ready.revents & POLLIN) == 0) {
        if (got > 0 && (ready.revents & (POLLHUP | POLLERR)) != 0) return;  // the child ended
        continue;
      }
      seccomp_notif request{};
      if (::ioctl(listener_, SECCOMP_IOCTL_NOTIF_RECV, &request) != 0) continue;
      seccomp_notif_resp response{};
      response.id = request.id;
      response.flags = SECCOMP_USER_NOTIF_FLAG_CONTINUE;
      if (!failed_ && FdPath(request.pid, request.data.args[0]).ends_with("/" + fault_.file) &&
          !OnlyAPlace(request.pid, request.data.args[0])) {
        response.flags = 0;
        response.error = -fault_.error;
        failed_ = true;
      }
      ::ioctl(listener_, SECCOMP_IOCTL_NOTIF_SEND, &response);
    }
  }
  // Whether the descriptor only finds its file (O_PATH): its close cannot
  // fail as the close of a written file does.
  static bool OnlyAPlace(pid_t pid, std::uint64_t fd) {
    std::ifstream info("/proc/" + std::to_string(pid) + "/fdinfo/" + std::to_string(fd));
    std::string key;
    std::string flags;
    while (info >> key >> flags) {
      if (key == "flags:") return (std::stoul(flags, nullptr, 8) & O_PATH) != 0;
    }
    return false;
  }
  static std::string FdPath(pid_t pid, std::uint64_t fd) {
    const std::string link = "/proc/" + std::to_string(pid) + "/fd/" + std::to_string(fd);
    char target[4096];
    const ssize_t n = ::readlink(link.c_str(), target, sizeof target);
    return n > 0 ? std::string(target, static_cast<std::size_t>(n)) : std::string();
  }

  CloseFault fault_;
  int listener_ = -1;
  std::atomic<bool> stop_{false};
  std::atomic<bool> failed_{false};
  std::thread thread_;
};

// The child's wait status once it ends; a child still running after
// kDefaultTimeoutSeconds is killed, and its run fails.
int WaitForRun(pid_t pid) {
  int wstatus = 0;
  for (int waited_ms = 0;; ++waited_ms) {
    const pid_t done = ::waitpid(pid, &wstatus, WNOHANG);
    if (done == pid || (done < 0 && errno != EINTR)) return wstatus;
    if (waited_ms == kDefaultTimeoutSeconds * 1000) {
      ADD_FAILURE() << "the run did not end within " << kDefaultTimeoutSeconds << " s: killed";
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &wstatus, 0);
      return wstatus;
    }
    ::usleep(1000);
  }
}

// Runs tamor with `command_line` as its one argument, in directory `cwd`.
Child RunTamorChild(const fs::path& cwd, const std::string& command_line,
                    const Limits& limits = {}) {
  char out_name[] = "/tmp/tamor-out-XXXXXX";
  char err_name[] = "/tmp/tamor-err-XXXXXX";
  const int out = ::mkstemp(out_name);
  const int err = ::mkstemp(err_name);
  Child child;
  if (out < 0 || err < 0) {
    ADD_FAILURE() << "mkstemp: " << std::strerror(errno);
    return child;
  }
  int console = out;
  if (limits.console == Console::kFullDevice) console = ::open("/dev/full", O_WRONLY);
  if (limits.console == Console::kClosedPipe) {
    int ends[2];
    if (::pipe(ends) == 0) {
      ::close(ends[0]);
      console = ends[1];
    } else {
      console = -1;
    }
  }
  if (console < 0) ADD_FAILURE() << "no console for the run: " << std::strerror(errno);
  const bool drop_root = limits.unprivileged && ::geteuid() == 0;
  const char* binary = TAMOR_BINARY;
  if (drop_root) {
    if (BinaryForAnyUser().path().empty()) {
      child.status = kCannotDropRoot;
      child.errors = BinaryForAnyUser().why();
      return child;
    }
    binary = BinaryForAnyUser().path().c_str();
  }
  std::string lock_place = LockPlaceEntry(kNobody);  // made before the fork
  int supervision[2] = {-1, -1};                     // the supervisor's end, the child's end
  if (limits.close_fault &&
      ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, supervision) != 0) {
    ADD_FAILURE() << "socketpair: " << std::strerror(errno);
  }
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(console, STDOUT_FILENO);
    ::dup2(err, STDERR_FILENO);
    // Only 0, 1 and 2 are the run's (and, until the exec, the supervisor's socket).
    for (int fd = 3; fd < 1024; ++fd) {
      if (fd != supervision[1]) ::close(fd);
    }
    if (drop_root) {
      if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) {
        ::_exit(kCannotDropRoot);
      }
      ::putenv(lock_place.data());
    }
    if (limits.fsize) {
      // As a shell's `ulimit -f` leaves it: the signal at its default
      // disposition, which would end the run unless the run ignores it.
      ::signal(SIGXFSZ, SIG_DFL);
      const rlimit r{*limits.fsize, *limits.fsize};
      ::setrlimit(RLIMIT_FSIZE, &r);
    }
    if (limits.nofile) {
      const rlimit r{*limits.nofile, *limits.nofile};
      ::setrlimit(RLIMIT_NOFILE, &r);
    }
    if (::chdir(cwd.c_str()) != 0) ::_exit(kCannotReachTheRun);
    if (limits.close_fault && !SuperviseCloses(supervision[1])) ::_exit(kNoCloseFaults);
    ::execl(binary, "tamor", command_line.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  if (console != out) ::close(console);
  std::optional<CloseSupervisor> supervisor;
  if (limits.close_fault) {
    ::close(supervision[1]);
    supervisor.emplace(supervision[0], *limits.close_fault);
    ::close(supervision[0]);
  }
  const int wstatus = WaitForRun(pid);
  supervisor.reset();
  child.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
  child.screen = ReadFile(out_name);
  child.errors = ReadFile(err_name);
  ::close(out);
  ::close(err);
  ::unlink(out_name);
  ::unlink(err_name);
  return child;
}

// The game directory of these runs: the ancient gate, gates of several
// owners, ships of several races, messages already posted, an old log.
Files RichGame() {
  std::string ufo;
  ufo += UfoRecord("Cargo pod", "lost", 10, 10);
  ufo += AncientGateUfo(1500, 2000);
  ufo += GateUfo(5, 7, 1234, 2345);
  ufo += GateUfo(12, 3, 2600, 1400);
  ufo += GateUfo(20, 2, 3000, 3000);
  std::map<int, Ship> ships;
  ships[4] = {1500, 2050, 2};
  ships[17] = {1250, 2300, 3};
  ships[200] = {2650, 1350, 7};
  ships[310] = {2550, 1460, 9};
  ships[450] = {2990, 3010, 2};
  const QueuedTexts queued = OtherProgramsTexts(100, 50);
  return {{"jgconfig.hst", ConfigRecord(81)}, {"ufo.hst", ufo},
          {"shipxy.hst", ShipXyFile(ships)},  {"mess.ext", queued.mess},
          {"messpnt.ext", queued.pointers},   {"tamor.log", "old log\r\n"}};
}

std::int16_t CountOf(const std::string& pointers) { return ParsePointerFile(pointers).count; }

// The k-th entry (from 1) of a pointer file.
PointerEntry Entry(const std::string& pointers, std::size_t k) {
  return ParsePointerFile(pointers).entries.at(k - 1);
}

void Populate(const fs::path& dir, const Files& files) {
  fs::create_directories(dir);
  fs::permissions(dir, fs::perms::all);
  for (const auto& [name, bytes] : files) {
    WriteFile(dir / name, bytes);
    fs::permissions(dir / name, fs::perms::owner_read | fs::perms::owner_write |
                                    fs::perms::group_read | fs::perms::group_write |
                                    fs::perms::others_read | fs::perms::others_write);
  }
}

struct Clean {
  Child run;
  Files files;
  std::vector<std::string> screen;
  std::vector<std::string> log;
};

Clean CleanRun(const Files& game) {
  ScratchDir scratch;
  Populate(scratch.path() / "game", game);
  Clean clean;
  clean.run = RunTamorChild(scratch.path(), "game");
  clean.files = DirectoryEntries(scratch.path() / "game");
  clean.screen = Split(clean.run.screen, "\n");
  clean.log = MaskedLogLines(clean.files["tamor.log"]);
  EXPECT_EQ(clean.run.status, 0) << clean.run.screen;
  EXPECT_EQ(clean.run.errors, "");
  return clean;
}

// The fatal ending after `last_line`: exit status 1, the diagnostic line on
// stderr, the clean run's screen through that line, then the fatal line.
void ExpectFatalScreen(const Child& run, const Clean& clean, const std::string& last_line,
                       int number, const std::string& diagnostic) {
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.errors, diagnostic);
  EXPECT_EQ(Split(run.screen, "\n"),
            Plus(Through(clean.screen, last_line), {ExpectedFatalLine(number), " ", Dashes()}));
}

// The same, and the log through that line.
void ExpectFatalAfter(const Child& run, const Files& after, const Clean& clean,
                      const std::string& last_line, int number, const std::string& diagnostic) {
  ExpectFatalScreen(run, clean, last_line, number, diagnostic);
  EXPECT_EQ(MaskedLogLines(after.at("tamor.log")), Through(clean.log, last_line));
}

// The fatal ending during the posts: screen and log through the processing
// line, the fatal line, exit status 1, the diagnostic line on stderr.
void ExpectFatalInPosts(const Child& run, const Files& after, const Clean& clean, int number,
                        const std::string& diagnostic) {
  ExpectFatalAfter(run, after, clean, kProcessing, number, diagnostic);
}

// MESS.EXT and MESSPNT.EXT: their old bytes, every post completed (at least
// `completed`), at most a part of the post in hand, a Count that claims only
// entries present.
void ExpectPostsKept(const Files& before, const Files& after, const Clean& clean,
                     std::size_t completed) {
  const std::string& old_mess = before.at("mess.ext");
  const std::string& old_pointers = before.at("messpnt.ext");
  const std::string& mess = after.at("mess.ext");
  const std::string& pointers = after.at("messpnt.ext");
  const std::string& clean_mess = clean.files.at("mess.ext");
  const std::string& clean_pointers = clean.files.at("messpnt.ext");
  const std::size_t old_count = static_cast<std::size_t>(CountOf(old_pointers));
  const std::size_t count = static_cast<std::size_t>(CountOf(pointers));

  EXPECT_EQ(mess.compare(0, old_mess.size(), old_mess), 0) << "old texts lost";
  EXPECT_EQ(clean_mess.compare(0, mess.size(), mess), 0)
      << "MESS.EXT is no prefix of a clean run's";
  EXPECT_GE(count, old_count + completed);
  ASSERT_GE(pointers.size(), 2 + 8 * count) << "Count claims entries that are not there";
  EXPECT_EQ(pointers.compare(2, old_pointers.size() - 2, old_pointers, 2), 0)
      << "old entries changed";
  EXPECT_EQ(clean_pointers.compare(2, pointers.size() - 2, pointers, 2), 0)
      << "entries differ from a clean run's";
  for (std::size_t k = old_count + 1; k <= count; ++k) {
    const PointerEntry entry = Entry(pointers, k);
    EXPECT_LE(entry.position - 1 + entry.length, static_cast<std::int64_t>(mess.size()))
        << "entry " << k << " points past MESS.EXT";
  }
}

// A console that takes no more output does not stop the run: it goes on to
// its end, and the game directory is as after a clean run.
TEST(RealFaults, ConsoleThatTakesNoMoreOutput) {
  const Files game = RichGame();
  const Clean clean = CleanRun(game);
  for (const Console console : {Console::kFullDevice, Console::kClosedPipe}) {
    SCOPED_TRACE(console == Console::kFullDevice ? "/dev/full" : "closed pipe");
    ScratchDir scratch;
    Populate(scratch.path() / "game", game);
    const Child run = RunTamorChild(scratch.path(), "game", ConsoleOf(console));
    Files after = DirectoryEntries(scratch.path() / "game");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.errors, "");
    EXPECT_EQ(run.screen, "");
    ASSERT_EQ(after.count("tamor.log"), 1u);
    EXPECT_EQ(MaskedLogLines(after.at("tamor.log")), clean.log);
    Files want = clean.files;
    want.erase("tamor.log");
    after.erase("tamor.log");
    EXPECT_EQ(after, want);
  }
}

void ExpectUnchanged(const Files& before, const Files& after,
                     std::initializer_list<std::string> names) {
  for (const std::string& name : names) EXPECT_EQ(after.at(name), before.at(name)) << name;
}

TEST(RealFaults, MessageFileLinkedToAFullDevice) {
  // Neither a regular file nor reached but through a link: refused before
  // anything is written to it.
  const Files game = RichGame();
  const Clean clean = CleanRun(game);
  ScratchDir scratch;
  Populate(scratch.path() / "game", game);
  fs::remove(scratch.path() / "game" / "mess.ext");
  fs::create_symlink("/dev/full", scratch.path() / "game" / "mess.ext");

  const Child run = RunTamorChild(scratch.path(), "game");
  const Files after = DirectoryEntries(scratch.path() / "game");
  ExpectFatalInPosts(run, after, clean, 75,
                     Refusal("game/mess.ext", "open for reading", "not a regular file"));
  EXPECT_EQ(after.at("mess.ext"), "<link>");
  EXPECT_EQ(fs::read_symlink(scratch.path() / "game" / "mess.ext"), "/dev/full");
  ExpectUnchanged(game, after, {"jgconfig.hst", "ufo.hst", "shipxy.hst", "messpnt.ext"});
}

// The announcement's encoded length, from a clean run.
std::size_t AnnouncementLength(const Clean& clean, const Files& game) {
  return static_cast<std::size_t>(
      Entry(clean.files.at("messpnt.ext"),
            static_cast<std::size_t>(CountOf(game.at("messpnt.ext"))) + 1)
          .length);
}

TEST(RealFaults, FileSystemFullWhileTheRunLogIsWritten) {
  // Every page of the file system holds a game file: the log gets none.
  Files game = RichGame();
  game.erase("tamor.log");
  const Clean clean = CleanRun(game);
  ScratchDir scratch;
  const fs::path dir = scratch.path() / "game";
  if (std::string why = MountTmpfs(scratch, dir, "size=20k,mode=0777"); !why.empty())
    GTEST_SKIP() << why;
  Populate(dir, game);

  const Child run = RunTamorChild(scratch.path(), "game");
  const Files after = DirectoryEntries(dir);
  ExpectFatalScreen(run, clean, kProcessing, 61, Diagnostic("game/tamor.log", "write", ENOSPC, 61));
  EXPECT_EQ(after.at("tamor.log"), "");
  ExpectUnchanged(game, after,
                  {"jgconfig.hst", "ufo.hst", "shipxy.hst", "mess.ext", "messpnt.ext"});
}

TEST(RealFaults, FileSystemFullDuringThePosts) {
  // One page free, which the log takes; MESS.EXT has room for two and a
  // half announcements in its last page.
  Files game = RichGame();
  game.erase("tamor.log");
  const std::size_t n = AnnouncementLength(CleanRun(game), game);
  game["mess.ext"] = std::string(4096 - 2 * n - n / 2, 'm');
  const Clean clean = CleanRun(game);
  ScratchDir scratch;
  const fs::path dir = scratch.path() / "game";
  if (std::string why = MountTmpfs(scratch, dir, "size=24k,mode=0777"); !why.empty())
    GTEST_SKIP() << why;
  Populate(dir, game);

  const Child run = RunTamorChild(scratch.path(), "game");
  const Files after = DirectoryEntries(dir);
  ExpectFatalInPosts(run, after, clean, 61, Diagnostic("game/mess.ext", "write", ENOSPC, 61));
  ExpectPostsKept(game, after, clean, 2);
  EXPECT_EQ(after.at("mess.ext").size(), 4096u) << "the third text fills the page";
  EXPECT_EQ(CountOf(after.at("messpnt.ext")), CountOf(game.at("messpnt.ext")) + 2);
}

TEST(RealFaults, DirectoryWithoutRoomForAHostFileToBeCreated) {
  // UFO.HST is missing and the file system has no inode left to make it.
  Files game = RichGame();
  game.erase("ufo.hst");
  const Clean clean = CleanRun(game);
  ScratchDir scratch;
  const fs::path dir = scratch.path() / "game";
  // The root directory and the game's five files, the new log included.
  if (std::string why = MountTmpfs(scratch, dir, "size=64k,nr_inodes=6,mode=0777"); !why.empty())
    GTEST_SKIP() << why;
  Populate(dir, game);

  const Child run = RunTamorChild(scratch.path(), "game");
  const Files after = DirectoryEntries(dir);
  ExpectFatalAfter(run, after, clean, " Digesting GAME\\UFO.HST", 67,
                   Diagnostic("game/ufo.hst", "open for writing", ENOSPC, 67));
  EXPECT_EQ(after.count("ufo.hst"), 0u);
  ExpectUnchanged(game, after, {"jgconfig.hst", "shipxy.hst", "mess.ext", "messpnt.ext"});
}

// The fatal ending at the probe of JGCONFIG.HST: the banner and the date,
// then the fatal line; the log through the date and its blank line.
void ExpectFatalAtTheProbe(const Child& run, const Files& after, const Clean& clean, int number,
                           const std::string& diagnostic) {
  ASSERT_GE(clean.screen.size(), 8u) << clean.run.screen;
  ASSERT_GE(clean.log.size(), 9u);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.errors, diagnostic);
  const std::vector<std::string> banner(clean.screen.begin(), clean.screen.begin() + 8);
  EXPECT_EQ(Split(run.screen, "\n"), Plus(banner, {ExpectedFatalLine(number), " ", Dashes()}));
  ASSERT_EQ(after.count("tamor.log"), 1u);
  EXPECT_EQ(MaskedLogLines(after.at("tamor.log")),
            std::vector<std::string>(clean.log.begin(), clean.log.begin() + 9));
}

TEST(RealFaults, TooFewFileHandles) {
  // 0, 1 and 2, the game directory, its lock, the run log and nothing more:
  // the probe of JGCONFIG.HST is the first open to meet the limit. That
  // tells nothing of whether the configuration is there: the fatal ending,
  // with the number of the failure, and no other file touched.
#ifdef TAMOR_SANITIZED_BINARY
  GTEST_SKIP() << "the sanitizer runtime of this build needs file handles beyond the run's "
                  "(UBSan's vptr check opens a pipe); the plain build runs this case";
#endif
  const Files game = RichGame();
  const Clean clean = CleanRun(game);
  ScratchDir scratch;
  Populate(scratch.path() / "game", game);
  const Child run = RunTamorChild(scratch.path(), "game", FileHandles(6));
  const Files after = DirectoryEntries(scratch.path() / "game");
  ExpectFatalAtTheProbe(run, after, clean, 67,
                        Diagnostic("game/jgconfig.hst", "open for reading", EMFILE, 67));
  ExpectUnchanged(game, after,
                  {"jgconfig.hst", "ufo.hst", "shipxy.hst", "mess.ext", "messpnt.ext"});
}

TEST(RealFaults, FileSizeLimitDuringThePosts) {
  Files game = RichGame();
  game["mess.ext"] = std::string(5000, 'm');
  const Clean clean = CleanRun(game);
  const std::size_t n = AnnouncementLength(clean, game);
  ASSERT_LT(clean.files.at("tamor.log").size(), 5000u);
  ScratchDir scratch;
  Populate(scratch.path() / "game", game);

  const Child run = RunTamorChild(scratch.path(), "game", FileSize(5000 + 2 * n + n / 2));
  const Files after = DirectoryEntries(scratch.path() / "game");
  ExpectFatalInPosts(run, after, clean, 61, Diagnostic("game/mess.ext", "write", EFBIG, 61));
  ExpectPostsKept(game, after, clean, 2);
  EXPECT_EQ(after.at("mess.ext").size(), 5000 + 2 * n + n / 2);
  EXPECT_EQ(CountOf(after.at("messpnt.ext")), CountOf(game.at("messpnt.ext")) + 2);
}

// `size` bytes of `path` from `offset`, read without reading the whole file.
std::string ReadAt(const fs::path& path, std::uint64_t offset, std::size_t size) {
  std::string bytes(size, '\0');
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return "<cannot open>";
  const ssize_t got = ::pread(fd, bytes.data(), size, static_cast<off_t>(offset));
  ::close(fd);
  bytes.resize(got < 0 ? 0 : static_cast<std::size_t>(got));
  return bytes;
}

TEST(RealFaults, MessageFileAtTheLimitOfItsPositions) {
  // A text's position counts from 1 in 32 signed bits: a MESS.EXT of
  // 2,147,483,646 bytes takes one more text (at position 2,147,483,647), and
  // the next post ends with 6; at 2,147,483,647 bytes the first post ends so.
  // The files are sparse: only their first texts hold bytes.
  const Files game = RichGame();
  const Clean clean = CleanRun(game);
  const std::size_t n = AnnouncementLength(clean, game);
  const std::string& old_mess = game.at("mess.ext");
  const std::string first_text = clean.files.at("mess.ext").substr(old_mess.size(), n);
  constexpr std::uint64_t kLast = INT32_MAX;  // the last position a text can start at
  for (const std::uint64_t size : {kLast - 1, kLast}) {
    SCOPED_TRACE(size);
    ScratchDir scratch;
    const fs::path dir = scratch.path() / "game";
    Populate(dir, game);
    std::error_code error;
    fs::resize_file(dir / "mess.ext", size, error);
    if (error) GTEST_SKIP() << "a sparse file of " << size << " bytes: " << error.message();

    const Child run = RunTamorChild(scratch.path(), "game");
    const Files after = {{"tamor.log", ReadFile(dir / "tamor.log")},
                         {"messpnt.ext", ReadFile(dir / "messpnt.ext")}};
    ExpectFatalInPosts(run, after, clean, 6,
                       "tamor: game/mess.ext: post: the file has reached 2 GiB (error 6)\n");
    EXPECT_EQ(ReadAt(dir / "mess.ext", 0, old_mess.size()), old_mess);
    if (size == kLast) {
      EXPECT_EQ(fs::file_size(dir / "mess.ext"), size) << "nothing is written";
      EXPECT_EQ(after.at("messpnt.ext"), game.at("messpnt.ext"));
    } else {
      EXPECT_EQ(fs::file_size(dir / "mess.ext"), size + n) << "one text more";
      EXPECT_EQ(ReadAt(dir / "mess.ext", size, n + 1), first_text);
      const std::string& old_pointers = game.at("messpnt.ext");
      EXPECT_EQ(
          after.at("messpnt.ext"),
          Int16Bytes(static_cast<std::int16_t>(CountOf(old_pointers) + 1)) +
              old_pointers.substr(2) +
              MessagePointer(1, static_cast<std::int32_t>(kLast), static_cast<std::int16_t>(n)));
    }
  }
}

TEST(RealFaults, FailedCloseOfAWrittenMessageFile) {
  // The close that completes the first post's text or its entry reports a
  // failure (as one reports a write-back that failed): the run ends there
  // with the error of a failed write, keeping what was written before.
  struct Case {
    const char* file;
    int system_error;
    int number;
  };
  const Files game = RichGame();
  const Clean clean = CleanRun(game);
  const std::size_t n = AnnouncementLength(clean, game);
  const std::string& old_mess = game.at("mess.ext");
  const std::string& old_pointers = game.at("messpnt.ext");
  for (const Case& c : {Case{"mess.ext", EIO, 57}, Case{"messpnt.ext", EIO, 57},
                        Case{"mess.ext", ENOSPC, 61}, Case{"messpnt.ext", EDQUOT, 61}}) {
    SCOPED_TRACE(std::string(c.file) + ": " + std::strerror(c.system_error));
    ScratchDir scratch;
    const fs::path dir = scratch.path() / "game";
    Populate(dir, game);
    Limits limits;
    limits.close_fault = CloseFault{c.file, c.system_error};

    const Child run = RunTamorChild(scratch.path(), "game", limits);
    if (run.status == kNoCloseFaults) GTEST_SKIP() << "no seccomp user notification here";
    const Files after = DirectoryEntries(dir);
    ExpectFatalInPosts(
        run, after, clean, c.number,
        Diagnostic("game/" + std::string(c.file), "close", c.system_error, c.number));
    ExpectPostsKept(game, after, clean, 0);
    EXPECT_EQ(after.at("mess.ext"), clean.files.at("mess.ext").substr(0, old_mess.size() + n))
        << "the first text is written";
    if (std::string(c.file) == "mess.ext") {
      EXPECT_EQ(after.at("messpnt.ext"), old_pointers) << "the post ends before its entry";
    } else {
      const std::string entry = clean.files.at("messpnt.ext").substr(old_pointers.size(), 8);
      EXPECT_EQ(after.at("messpnt.ext"),
                Int16Bytes(static_cast<std::int16_t>(CountOf(old_pointers) + 1)) +
                    old_pointers.substr(2) + entry)
          << "the entry and its Count are written";
    }
    ExpectUnchanged(game, after, {"jgconfig.hst", "ufo.hst", "shipxy.hst"});
  }
}

TEST(RealFaults, RunLogCannotBeCompletedAtTheEnd) {
  // Many gates and no sightings: a long sighting table, eleven short posts.
  // The file-size limit lies exactly at the end of the lines written before
  // the posts, so the last log line meets it when EndRun closes the log.
  Files game;
  std::string ufo;
  for (int id = 2; id <= 99; ++id)
    ufo += GateUfo(id, 1 + id % 11, static_cast<std::int16_t>(id * 10), 100);
  game["jgconfig.hst"] = ConfigRecord(50);
  game["ufo.hst"] = ufo;
  game["shipxy.hst"] = ShipXyFile({{1, {3000, 3000, 4}}});
  const Clean clean = CleanRun(game);
  const std::string last_line = " Total sent messages: 0";
  ASSERT_FALSE(clean.log.empty()) << clean.run.screen;
  ASSERT_EQ(clean.log.back(), last_line);
  const std::size_t before_end = clean.files.at("tamor.log").size() - last_line.size() - 2;
  ASSERT_GT(before_end, clean.files.at("mess.ext").size());
  ScratchDir scratch;
  Populate(scratch.path() / "game", game);

  const Child run = RunTamorChild(scratch.path(), "game", FileSize(before_end));
  const Files after = DirectoryEntries(scratch.path() / "game");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.errors, Diagnostic("game/tamor.log", "write", EFBIG, 61));
  EXPECT_EQ(Split(run.screen, "\n"), Plus(clean.screen, {ExpectedFatalLine(61)}))
      << "the fatal line after the closing";
  EXPECT_EQ(MaskedLogLines(after.at("tamor.log")), Through(clean.log, kProcessing));
  EXPECT_EQ(after.at("mess.ext"), clean.files.at("mess.ext"));
  EXPECT_EQ(after.at("messpnt.ext"), clean.files.at("messpnt.ext"));
}

// A directory where the run expects a file.
struct DirectoryCase {
  const char* file;
  const char* last_line;   // of the screen before the ending; "" none
  int error;               // 0: the missing-configuration ending
  const char* diagnostic;  // the line on stderr; "" none
};

void PrintTo(const DirectoryCase& c, std::ostream* os) { *os << c.file; }

class DirectoryInPlace : public ::testing::TestWithParam<DirectoryCase> {};

TEST_P(DirectoryInPlace, EndsAsThatFilesFailure) {
  const DirectoryCase& c = GetParam();
  const Files game = RichGame();
  const Clean clean = CleanRun(game);
  ScratchDir scratch;
  const fs::path dir = scratch.path() / "game";
  Populate(dir, game);
  fs::remove(dir / c.file);
  fs::create_directory(dir / c.file);

  const Child run = RunTamorChild(scratch.path(), "game");
  const Files after = DirectoryEntries(dir);
  EXPECT_EQ(run.errors, c.diagnostic);
  EXPECT_EQ(after.at(c.file), "<dir>");
  std::vector<std::string> want;
  if (c.error == 0) {
    ASSERT_GE(clean.screen.size(), 8u) << clean.run.screen;
    want = Plus(
        {clean.screen.begin(), clean.screen.begin() + 8},
        {" Jump Gate configuration does not exist,", " no reasons to run TAMOR", " ", Dashes()});
    EXPECT_EQ(run.status, 0);
  } else {
    if (*c.last_line) want = Through(clean.screen, c.last_line);
    want = Plus(want, {ExpectedFatalLine(c.error), " ", Dashes()});
    EXPECT_EQ(run.status, 1);
    if (*c.last_line) {
      EXPECT_EQ(MaskedLogLines(after.at("tamor.log")), Through(clean.log, c.last_line));
    }
  }
  EXPECT_EQ(Split(run.screen, "\n"), want);
  // A directory in place of the pointer file ends the first post before its text.
  for (const std::string name :
       {"jgconfig.hst", "ufo.hst", "shipxy.hst", "mess.ext", "messpnt.ext"}) {
    if (name != c.file) {
      EXPECT_EQ(after.at(name), game.at(name)) << name;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    EachFileOfTheRun, DirectoryInPlace,
    ::testing::Values(
        DirectoryCase{"tamor.log", "", 75,
                      "tamor: game/tamor.log: create: Is a directory (error 75)\n"},
        DirectoryCase{"jgconfig.hst", "", 0, ""},
        DirectoryCase{"ufo.hst", " Digesting GAME\\UFO.HST", 75,
                      "tamor: game/ufo.hst: open for reading: a directory (error 75)\n"},
        DirectoryCase{"shipxy.hst", " Digesting GAME\\SHIPXY.HST", 75,
                      "tamor: game/shipxy.hst: open for reading: a directory (error 75)\n"},
        DirectoryCase{"mess.ext", " Processing messages in MESS/MESSPNT.EXT", 75,
                      "tamor: game/mess.ext: open for reading: a directory (error 75)\n"},
        DirectoryCase{"messpnt.ext", " Processing messages in MESS/MESSPNT.EXT", 75,
                      "tamor: game/messpnt.ext: open for writing: a directory (error 75)\n"}),
    [](const ::testing::TestParamInfo<DirectoryCase>& param) {
      std::string name = param.param.file;
      for (char& ch : name) {
        if (ch == '.') ch = '_';
      }
      return name;
    });

// Runs a permission case as an unprivileged user: the test itself when it is
// not root, else a child that gives up root for nobody, running a copy of
// the binary that nobody can reach. Skips, saying why, where neither works.
#define RUN_UNPRIVILEGED(run, ...)                                                         \
  const Child run = RunTamorChild(__VA_ARGS__, Unprivileged());                            \
  if (run.status == kCannotDropRoot)                                                       \
    GTEST_SKIP() << "running as root and cannot give it up (permissions do not apply to "  \
                    "root): "                                                              \
                 << run.errors;                                                            \
  if (run.status == kCannotReachTheRun)                                                    \
  GTEST_SKIP() << "the unprivileged run cannot enter its directory: a folder above it is " \
                  "closed to other users"

// Readable by its owner and others, writable by its group alone: a file
// that the system will not let the run's user write, though it has a write
// bit (one without any is read-only as on DOS, refused before its open).
constexpr fs::perms kGroupWritesAlone =
    fs::perms::owner_read | fs::perms::group_read | fs::perms::group_write | fs::perms::others_read;

TEST(RealFaults, ReadOnlyMessageFile) {
  // The open falls back to reading only, and the write is refused.
  const Files game = RichGame();
  const Clean clean = CleanRun(game);
  ScratchDir scratch;
  const fs::path dir = scratch.path() / "game";
  Populate(dir, game);
  fs::permissions(dir / "mess.ext", kGroupWritesAlone);

  RUN_UNPRIVILEGED(run, scratch.path(), "game");
  const Files after = DirectoryEntries(dir);
  ExpectFatalInPosts(run, after, clean, 75,
                     Diagnostic("game/mess.ext", "open for writing", EACCES, 75));
  ExpectUnchanged(game, after, {"mess.ext", "messpnt.ext", "ufo.hst", "shipxy.hst"});
}

TEST(RealFaults, AConfigurationThatCannotBeReadEndsWith75) {
  // Mode 000: there, but not to be read by this user. No missing
  // configuration (status 0, the players told nothing) but the fatal ending.
  const Files game = RichGame();
  const Clean clean = CleanRun(game);
  ScratchDir scratch;
  const fs::path dir = scratch.path() / "game";
  Populate(dir, game);
  fs::permissions(dir / "jgconfig.hst", fs::perms::none);

  RUN_UNPRIVILEGED(run, scratch.path(), "game");
  fs::permissions(dir / "jgconfig.hst", fs::perms::owner_all);
  const Files after = DirectoryEntries(dir);
  ExpectFatalAtTheProbe(run, after, clean, 75,
                        Diagnostic("game/jgconfig.hst", "open for reading", EACCES, 75));
  ExpectUnchanged(game, after,
                  {"jgconfig.hst", "ufo.hst", "shipxy.hst", "mess.ext", "messpnt.ext"});
}

TEST(RealFaults, ReadOnlyOldLogInAReadOnlyDirectory) {
  const Files game = RichGame();
  ScratchDir scratch;
  const fs::path dir = scratch.path() / "game";
  Populate(dir, game);
  const fs::perms read_only =
      fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
  fs::permissions(dir / "tamor.log", kGroupWritesAlone);
  fs::permissions(
      dir, read_only | fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec);

  RUN_UNPRIVILEGED(run, scratch.path(), "game");
  fs::permissions(dir, fs::perms::all);
  const Files after = DirectoryEntries(dir);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.errors, Diagnostic("game/tamor.log", "create", EACCES, 75));
  EXPECT_EQ(Split(run.screen, "\n"),
            (std::vector<std::string>{ExpectedFatalLine(75), " ", Dashes()}));
  EXPECT_EQ(after, game) << "the old log and every other file stay as they were";
}

TEST(RealFaults, WritableOldLogInAReadOnlyDirectory) {
  // The old log cannot be deleted, but it can be written: it is emptied and
  // holds exactly the new run's log, not a line of the old one after it.
  Files game = RichGame();
  std::string old_log;
  while (old_log.size() < 5600) old_log += "an old line of an old run's log\r\n";
  old_log.resize(5600);
  game["tamor.log"] = old_log;
  const Clean clean = CleanRun(game);
  ASSERT_LT(clean.files.at("tamor.log").size(), old_log.size());
  ScratchDir scratch;
  const fs::path dir = scratch.path() / "game";
  Populate(dir, game);
  fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                           fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);

  RUN_UNPRIVILEGED(run, scratch.path(), "game");
  fs::permissions(dir, fs::perms::all);
  const Files after = DirectoryEntries(dir);
  EXPECT_EQ(run.status, 0) << run.screen;
  EXPECT_EQ(run.errors, "");
  EXPECT_EQ(Split(run.screen, "\n"), clean.screen);
  EXPECT_EQ(after.at("tamor.log").size(), clean.files.at("tamor.log").size());
  EXPECT_EQ(MaskedLogLines(after.at("tamor.log")), clean.log);
  EXPECT_EQ(after.at("mess.ext"), clean.files.at("mess.ext"));
  EXPECT_EQ(after.at("messpnt.ext"), clean.files.at("messpnt.ext"));
}

TEST(RealFaults, HostFileThatMayNotBeRead) {
  const Files game = RichGame();
  const Clean clean = CleanRun(game);
  ScratchDir scratch;
  const fs::path dir = scratch.path() / "game";
  Populate(dir, game);
  fs::permissions(dir / "ufo.hst", fs::perms::none);

  RUN_UNPRIVILEGED(run, scratch.path(), "game");
  fs::permissions(dir / "ufo.hst", fs::perms::owner_read);
  const Files after = DirectoryEntries(dir);
  ExpectFatalAfter(run, after, clean, " Digesting GAME\\UFO.HST", 75,
                   Diagnostic("game/ufo.hst", "open for reading", EACCES, 75));
  ExpectUnchanged(game, after, {"ufo.hst", "shipxy.hst", "mess.ext", "messpnt.ext"});
}

TEST(RealFaults, GameDirectoryPathBeyondTheSystemLimit) {
  ScratchDir scratch;
  std::string path = scratch.path().string();
  while (path.size() <= static_cast<std::size_t>(PATH_MAX)) path += "/deeper";
  const Child run = RunTamorChild(scratch.path(), path);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.errors, Diagnostic(path, "open the game directory", ENAMETOOLONG, 64));
  EXPECT_EQ(Split(run.screen, "\n"),
            (std::vector<std::string>{ExpectedFatalLine(64), " ", Dashes()}));
  EXPECT_TRUE(fs::is_empty(scratch.path()));
}

}  // namespace
}  // namespace tamor::testing
