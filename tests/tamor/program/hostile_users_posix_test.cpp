// What a hostile player can put where, met by the real tamor as each kind
// of host runs it: root, the game directory's owner, and an unprivileged
// host account. The player (a user of his own) may write the game
// directory and everything that any user may write on the system. Every
// row is run by every kind of host it names, each in a fresh game.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/posix_lock.h"
#include "support/pointer_file.h"
#include "support/process.h"
#include "support/real_runs_posix.h"
#include "support/temp_files.h"

namespace tamor::testing {
namespace {

namespace fs = std::filesystem;

constexpr uid_t kPlayer = 4243;    // the hostile player
constexpr uid_t kNobody = 65534;   // the directory's owner, running his own game
constexpr uid_t kHostUser = 4242;  // an unprivileged host account

enum Host : unsigned { kRoot = 1, kOwner = 2, kHostAccount = 4, kEveryHost = 7 };

struct HostKind {
  Host kind;
  const char* name;
  uid_t uid;
};
constexpr HostKind kHosts[] = {{kRoot, "root", 0},
                               {kOwner, "the directory's owner", kNobody},
                               {kHostAccount, "a host account", kHostUser}};

// One game, as a kind of host keeps it: the game directory `dir` owned by
// the host's user and writable by all, the host's home (for a user other
// than root), and a folder of the host's that no one else may enter.
struct Scene {
  const HostKind& host;
  TempDir work;
  fs::path dir, home, privy, shared;
  Files before;
  explicit Scene(const HostKind& h) : host(h) {
    fs::permissions(work.path(), fs::perms(0755));
    const fs::path top(work.path());
    dir = top / "game";
    home = top / "home";
    privy = top / "privy";
    shared = top / "shared";
    before = QueuedGame();
    Populate(dir, before);
    for (const fs::path& p : {home, privy, shared}) fs::create_directory(p);
    Own(dir, host.uid, 0777);
    for (const auto& entry : fs::directory_iterator(dir)) Own(entry.path(), host.uid, 0644);
    Own(home, host.uid, 0755);
    Own(privy, host.uid, 0700);
    Own(shared, 0, 0755);
  }
  static void Own(const fs::path& p, uid_t uid, unsigned mode) {
    EXPECT_EQ(::lchown(p.c_str(), uid, uid), 0) << p;
    if (!fs::is_symlink(p)) {
      EXPECT_EQ(::chmod(p.c_str(), mode), 0) << p;
    }
  }
  // A file of `uid`'s with `bytes`, mode `mode`.
  void File(const fs::path& p, const std::string& bytes, uid_t uid, unsigned mode) const {
    WriteFile(p.string(), bytes);
    Own(p, uid, mode);
  }
  // The game's file `name` replaced by a symbolic link to `target`, as the
  // player may make it.
  void LinkAs(const std::string& name, const fs::path& target) const {
    fs::remove(dir / name);
    fs::create_symlink(target, dir / name);
    Own(dir / name, kPlayer, 0);
  }
  // The names of the lock file under the shared lock places that earlier
  // releases used, which any user may write.
  std::set<fs::path> OldLockNames() const {
    struct stat st;
    std::set<fs::path> names;
    if (::stat(dir.c_str(), &st) != 0) return names;
    const std::string name = posix::LockFileName(st);
    for (const char* place : {"/run/lock", "/var/lock", "/tmp"}) {
      std::error_code ec;
      const fs::path real = fs::canonical(place, ec);
      if (!ec) names.insert(real / name);
    }
    return names;
  }
};

// A process of the player's that goes on until the row is done.
class PlayerProcess {
 public:
  explicit PlayerProcess(const std::function<void()>& body) {
    pid_ = ::fork();
    if (pid_ == 0) {
      if (::setgroups(0, nullptr) != 0 || ::setgid(kPlayer) != 0 || ::setuid(kPlayer) != 0)
        ::_exit(1);
      body();
      ::_exit(0);
    }
  }
  ~PlayerProcess() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  PlayerProcess(const PlayerProcess&) = delete;
  PlayerProcess& operator=(const PlayerProcess&) = delete;

 private:
  pid_t pid_ = -1;
};

struct Row {
  const char* what;
  unsigned hosts;  // the kinds of host that meet it
  // What the player does before the run, and while it goes on (a process
  // of his own, where he needs one); gives environment entries of the run.
  std::function<std::vector<std::string>(Scene&, std::vector<std::unique_ptr<PlayerProcess>>&)> act;
  // The run's diagnostic line; "" for a run that completes and posts.
  std::function<std::string(const Scene&)> line;
  std::function<void(Scene&)> undo = [](Scene&) {};
};

// What the player left under the lock's name in the shared places.
void ClearOldLockNames(Scene& s) {
  for (const fs::path& name : s.OldLockNames()) {
    struct stat st;
    std::error_code ignored;
    if (::lstat(name.c_str(), &st) == 0 && st.st_uid == kPlayer) fs::remove(name, ignored);
  }
}

std::string Refused(const char* file) {
  return std::string("tamor: game/") + file +
         ": open for reading: a link to a file that a user who may write the game directory "
         "may not read (error 75)\n";
}

const Row kRows[] = {
    {"a directory under the lock's name in the shared lock places", kEveryHost,
     [](Scene& s, auto&) {
       for (const fs::path& name : s.OldLockNames()) {
         if (fs::create_directory(name)) Scene::Own(name, kPlayer, 0755);
       }
       return std::vector<std::string>{};
     },
     [](const Scene&) { return std::string(); }, ClearOldLockNames},
    {"the player's own private file under the lock's name in the shared places", kEveryHost,
     [](Scene& s, auto& players) {
       // Made by the player and held locked for ever.
       const std::set<fs::path> names = s.OldLockNames();
       players.push_back(std::make_unique<PlayerProcess>([names] {
         for (const fs::path& name : names) {
           const int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
           if (fd >= 0) ::flock(fd, LOCK_EX);
         }
         for (;;) ::pause();
       }));
       ::usleep(100'000);
       return std::vector<std::string>{};
     },
     [](const Scene&) { return std::string(); }, ClearOldLockNames},
    {"files under the lock's name made again and again in the shared places", kRoot,
     [](Scene& s, auto& players) {
       const std::set<fs::path> names = s.OldLockNames();
       players.push_back(std::make_unique<PlayerProcess>([names] {
         for (;;) {
           for (const fs::path& name : names) {
             const int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
             if (fd >= 0) ::close(fd);
           }
         }
       }));
       ::usleep(50'000);
       return std::vector<std::string>{};
     },
     [](const Scene&) { return std::string(); }, ClearOldLockNames},
    {"a lock held on the game directory itself", kEveryHost,
     [](Scene& s, auto& players) {
       const fs::path dir = s.dir;
       players.push_back(std::make_unique<PlayerProcess>([dir] {
         const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
         if (fd >= 0) ::flock(fd, LOCK_EX);
         for (;;) ::pause();
       }));
       ::usleep(100'000);
       return std::vector<std::string>{};
     },
     [](const Scene&) { return std::string(); }},
    {"a lock place named in the environment that is the player's", kEveryHost,
     [](Scene& s, auto&) {
       const fs::path place = fs::path(s.work.path()) / "theirs";
       fs::create_directory(place);
       Scene::Own(place, kPlayer, 0777);
       return std::vector<std::string>{"TAMOR_LOCK_DIR=" + place.string()};
     },
     [](const Scene& s) {
       return "tamor: game: lock: " + (fs::path(s.work.path()) / "theirs").string() +
              ": owned by another user (error 70)\n";
     }},
    {"a stale index beside an empty text file, a link to the player's own file", kEveryHost,
     [](Scene& s, auto&) {
       s.File(s.dir / "mess.ext", "", s.host.uid, 0644);
       s.File(fs::path(s.work.path()) / "players", s.before.at("messpnt.ext"), kPlayer, 0644);
       s.LinkAs("messpnt.ext", fs::path(s.work.path()) / "players");
       return std::vector<std::string>{};
     },
     [](const Scene&) {
       return std::string(
           "tamor: game/messpnt.ext: open for writing: a symbolic link (error 75)\n");
     }},
    {"a stale index beside an empty text file, read-only", kEveryHost,
     [](Scene& s, auto&) {
       s.File(s.dir / "mess.ext", "", s.host.uid, 0644);
       Scene::Own(s.dir / "messpnt.ext", kPlayer, 0444);
       return std::vector<std::string>{};
     },
     [](const Scene&) {
       return std::string(
           "tamor: game/messpnt.ext: open for writing: a read-only file (error 75)\n");
     }},
    {"the configuration linked to a file in a folder the player may not enter", kEveryHost,
     [](Scene& s, auto&) {
       s.File(s.privy / "config", s.before.at("jgconfig.hst"), s.host.uid, 0644);
       s.LinkAs("jgconfig.hst", s.privy / "config");
       return std::vector<std::string>{};
     },
     [](const Scene&) { return Refused("jgconfig.hst"); }},
    {"the ship positions linked to a file of the host's alone", kEveryHost,
     [](Scene& s, auto&) {
       s.File(s.shared / "ships", s.before.at("shipxy.hst"), s.host.uid, 0600);
       s.LinkAs("shipxy.hst", s.shared / "ships");
       return std::vector<std::string>{};
     },
     [](const Scene&) { return Refused("shipxy.hst"); }},
    {"the configuration linked to one that every user may read", kEveryHost,
     [](Scene& s, auto&) {
       s.File(s.shared / "config", s.before.at("jgconfig.hst"), 0, 0644);
       s.LinkAs("jgconfig.hst", s.shared / "config");
       return std::vector<std::string>{};
     },
     [](const Scene&) { return std::string(); }},
};

ProcessResult RunAs(const Scene& s, const std::vector<std::string>& environment) {
  if (s.host.uid == 0) {
    ProcessOptions options;
    options.environment = environment;
    return RunProgram(TAMOR_BINARY, {"game"}, s.work.path(), options);
  }
  std::vector<std::string> command{"--reuid=" + std::to_string(s.host.uid),
                                   "--regid=" + std::to_string(s.host.uid),
                                   "--clear-groups",
                                   "/usr/bin/env",
                                   "-u",
                                   "TAMOR_LOCK_DIR",
                                   "HOME=" + s.home.string()};
  command.insert(command.end(), environment.begin(), environment.end());
  command.push_back(BinaryForAnyUser().path());
  command.push_back("game");
  return RunProgram("/usr/bin/setpriv", command, s.work.path());
}

TEST(HostileUsers, NoRowHoldsARunOffOrShowsWhatThePlayerMayNotRead) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to be each kind of host and the player";
  if (!fs::exists("/usr/bin/setpriv")) GTEST_SKIP() << "no setpriv to be another user";
  ASSERT_FALSE(BinaryForAnyUser().path().empty()) << BinaryForAnyUser().why();
  for (const Row& row : kRows) {
    for (const HostKind& host : kHosts) {
      if ((row.hosts & host.kind) == 0) continue;
      SCOPED_TRACE(std::string(row.what) + ", run by " + host.name);
      Scene scene(host);
      std::vector<std::unique_ptr<PlayerProcess>> players;
      const std::vector<std::string> environment = row.act(scene, players);
      const Files acted = DirectoryEntries(scene.dir);
      const ProcessResult run = RunAs(scene, environment);
      players.clear();
      row.undo(scene);
      EXPECT_FALSE(run.timed_out) << "the run waited";
      const std::string line = row.line(scene);
      EXPECT_EQ(run.err, line);
      const Files after = DirectoryEntries(scene.dir);
      if (line.empty()) {
        EXPECT_EQ(run.status, 0);
        ASSERT_TRUE(after.count("messpnt.ext"));
        EXPECT_GT(ParsePointerFile(after.at("messpnt.ext")).count,
                  ParsePointerFile(scene.before.at("messpnt.ext")).count);
      } else {
        EXPECT_NE(run.status, 0);
        // Both message files byte for byte as the player left them.
        EXPECT_EQ(after.at("messpnt.ext"), acted.at("messpnt.ext"));
        EXPECT_EQ(after.at("mess.ext"), acted.at("mess.ext"));
      }
    }
  }
}

// Root's runs and a host account's lock in places of their own: a lock that
// root holds keeps root's runs off the game, not the host account's, and no
// user but the run's own can hold either.
TEST(HostileUsers, RootAndAHostAccountLockApart) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to be a host account beside it";
  if (!fs::exists("/usr/bin/setpriv")) GTEST_SKIP() << "no setpriv to be another user";
  ASSERT_FALSE(BinaryForAnyUser().path().empty()) << BinaryForAnyUser().why();
  Scene scene(kHosts[2]);
  HeldLock lock(scene.dir);
  ASSERT_EQ(lock.error(), 0);
  const ProcessResult run = RunAs(scene, {});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_TRUE(fs::exists(scene.home / ".tamor")) << "the host account's own place";
}

}  // namespace
}  // namespace tamor::testing
