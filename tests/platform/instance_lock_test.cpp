#include "platform/sdl/instance_lock.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using Result = kit::sdl::InstanceLock::Result;

constexpr uid_t kNobody = 65534;
constexpr const char* kDisplay = ":7";

// A name of this test process's own, so parallel tests never meet.
std::string TestLockName() {
  return "minigame-lock-test-" + std::to_string(getpid());
}

std::string LockDirectory() {
  std::string why;
  return kit::sdl::LockDirectory(&why);
}

// Runs body in a child process and gives its exit status.
int InChild(const std::function<int()>& body) {
  const pid_t child = fork();
  if (child == 0) {
    _exit(body());
  }
  int status = -1;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

bool BecomeUser(uid_t uid) {
  return setgroups(0, nullptr) == 0 && setresgid(uid, uid, uid) == 0 &&
         setresuid(uid, uid, uid) == 0;
}

// Runs a holder of the lock in a child process that keeps it until killed;
// the child's verdict on its own Acquire comes back through a pipe.
pid_t HoldInChild(const std::string& name, const std::string& display) {
  int ready[2];
  if (pipe(ready) != 0) {
    return -1;
  }
  const pid_t holder = fork();
  if (holder == 0) {
    close(ready[0]);
    kit::sdl::InstanceLock lock;
    const char held = lock.Acquire(name, display) == Result::Acquired ? 'y' : 'n';
    (void)!write(ready[1], &held, 1);
    pause();
    _exit(0);
  }
  close(ready[1]);
  char held = 0;
  const bool acquired = read(ready[0], &held, 1) == 1 && held == 'y';
  close(ready[0]);
  if (!acquired) {
    kill(holder, SIGKILL);
    waitpid(holder, nullptr, 0);
    return -1;
  }
  return holder;
}

void Kill(pid_t holder) {
  kill(holder, SIGKILL);
  waitpid(holder, nullptr, 0);
}

int UnixSocketAt(const std::string& path, bool abstract) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path + (abstract ? 1 : 0), path.data(), path.size());
  const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  if (fd < 0 || bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      listen(fd, 1) != 0) {
    return -1;
  }
  return fd;
}

int ConnectTo(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.data(), path.size());
  const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  if (fd < 0) {
    return -1;
  }
  if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    const int error = errno;
    close(fd);
    errno = error;
    return -1;
  }
  return fd;
}

TEST(InstanceLockTest, OneHolderAtATime) {
  kit::sdl::InstanceLock first;
  kit::sdl::InstanceLock second;
  EXPECT_EQ(first.Acquire(TestLockName(), kDisplay), Result::Acquired);
  EXPECT_EQ(second.Acquire(TestLockName(), kDisplay), Result::HeldElsewhere);
  first.Release();
  EXPECT_EQ(second.Acquire(TestLockName(), kDisplay), Result::Acquired);
}

// A holder killed outright leaves its socket and its display behind: the
// next game takes the lock over all the same, again and again.
TEST(InstanceLockTest, DiesWithAHolderKilledOutright) {
  for (int round = 0; round < 3; ++round) {
    const pid_t holder = HoldInChild(TestLockName(), kDisplay);
    ASSERT_GT(holder, 0) << "round " << round;
    kit::sdl::InstanceLock lock;
    EXPECT_EQ(lock.Acquire(TestLockName(), kDisplay), Result::HeldElsewhere);
    Kill(holder);
    struct stat left {};
    EXPECT_EQ(lstat((LockDirectory() + "/" + TestLockName()).c_str(), &left), 0)
        << "no socket was left behind to take over";
    EXPECT_EQ(lock.Acquire(TestLockName(), kDisplay), Result::Acquired) << lock.failure();
  }
}

// A holder busy elsewhere (a game still starting, or between two frames)
// answers nobody for a while: every launch meanwhile still finds this
// user's game, and the holder's next answer takes them all at once.
TEST(InstanceLockTest, EveryLaunchFindsTheHolderAndAsksForItsWindowOnce) {
  constexpr int kLaunches = 200;
  kit::sdl::InstanceLock holder;
  ASSERT_EQ(holder.Acquire(TestLockName(), kDisplay), Result::Acquired);
  EXPECT_FALSE(holder.AnswerRequests()) << "asked before any launch";
  for (int launch = 1; launch <= kLaunches; ++launch) {
    kit::sdl::InstanceLock later;
    ASSERT_EQ(later.Acquire(TestLockName(), kDisplay), Result::HeldElsewhere)
        << "launch " << launch << ": " << later.failure();
  }
  EXPECT_TRUE(holder.AnswerRequests());
  EXPECT_FALSE(holder.AnswerRequests()) << "a launch was answered twice";
  kit::sdl::InstanceLock later;
  EXPECT_EQ(later.Acquire(TestLockName(), kDisplay), Result::HeldElsewhere);
  EXPECT_TRUE(holder.AnswerRequests());
}

// A launch on another display is told the holder's and asks for nothing;
// on the same display, however it is spelt, it asks for the window.
TEST(InstanceLockTest, ALaunchOnAnotherDisplayIsToldWhereTheGameRuns) {
  kit::sdl::InstanceLock holder;
  ASSERT_EQ(holder.Acquire(TestLockName(), ":1"), Result::Acquired);
  kit::sdl::InstanceLock later;
  EXPECT_EQ(later.Acquire(TestLockName(), ":0"), Result::HeldOnADisplay);
  EXPECT_EQ(later.elsewhere(), ":1");
  EXPECT_FALSE(holder.AnswerRequests()) << "a launch on another display raised the window";
  EXPECT_EQ(later.Acquire(TestLockName(), "unix:1.0"), Result::HeldElsewhere);
  EXPECT_TRUE(holder.AnswerRequests());
}

TEST(InstanceLockTest, DisplaysAreTheSameByWhatTheyName) {
  struct Case {
    const char* a;
    const char* b;
    bool same;
  };
  for (const Case& c : std::vector<Case>{{":0", ":0", true},
                                         {":0", ":0.0", true},
                                         {"unix:0", ":0", true},
                                         {":0", ":1", false},
                                         {":0.1", ":0", false},
                                         {"localhost:10.0", ":10", false},
                                         {"wayland-0", "wayland-0", true},
                                         {"wayland-0", "wayland-1", false},
                                         {"", ":0", false},
                                         {"", "", true}}) {
    EXPECT_EQ(kit::sdl::SameDisplay(c.a, c.b), c.same) << c.a << " / " << c.b;
  }
}

// Only a credential says whose the socket is: a lock whose holder cannot be
// reached (locked but not listening, or listening with its backlog full) is
// a failure that says so, never a running game.
TEST(InstanceLockTest, AnUnreachableHolderIsAFailureThatSaysSo) {
  struct Case {
    const char* name;
    bool listening;
    const char* says;
  };
  const std::vector<Case> cases{
      {"locked, not listening", false, "does not answer"},
      {"listening, its backlog full", true, "does not answer"},
  };
  const std::string path = LockDirectory() + "/" + TestLockName();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int file = open((path + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(file, 0);
    ASSERT_EQ(flock(file, LOCK_EX), 0);
    ASSERT_EQ(pwrite(file, ":7\n", 3, 0), 3);
    unlink(path.c_str());
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.data(), path.size());
    const int squatter = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_EQ(bind(squatter, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    std::vector<int> waiting;
    if (c.listening) {
      ASSERT_EQ(listen(squatter, 0), 0);
      for (;;) {
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
        waiting.push_back(fd);
        if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
          ASSERT_EQ(errno, EAGAIN);
          break;
        }
      }
    }
    kit::sdl::InstanceLock lock;
    EXPECT_EQ(lock.Acquire(TestLockName(), kDisplay), Result::Failed);
    EXPECT_NE(lock.failure().find(c.says), std::string::npos) << lock.failure();
    for (int fd : waiting) {
      close(fd);
    }
    close(squatter);
    close(file);
    EXPECT_EQ(lock.Acquire(TestLockName(), kDisplay), Result::Acquired) << lock.failure();
  }
}

TEST(InstanceLockTest, OnlyADirectoryOfTheUsersOwnHoldsLocks) {
  char made[] = "/tmp/minigame-lock-dir-XXXXXX";
  ASSERT_NE(mkdtemp(made), nullptr);
  const std::string base = made;
  struct Case {
    const char* name;
    std::function<bool(const std::string&)> make;
    const char* says;  // empty: the user's own
  };
  const bool root = geteuid() == 0;
  const std::vector<Case> cases{
      {"own, 0700", [](const std::string& p) { return mkdir(p.c_str(), 0700) == 0; }, ""},
      {"open to the group",
       [](const std::string& p) {
         return mkdir(p.c_str(), 0700) == 0 && chmod(p.c_str(), 0750) == 0;
       },
       "has mode 0750, not 0700"},
      {"a link to one of its own",
       [&base](const std::string& p) {
         return symlink((base + "/own, 0700").c_str(), p.c_str()) == 0;
       },
       "is a symbolic link"},
      {"a file", [](const std::string& p) { return close(creat(p.c_str(), 0600)) == 0; },
       "is not a directory"},
      {"missing", [](const std::string&) { return true; }, "No such file"},
      {"another user's",
       [](const std::string& p) {
         return mkdir(p.c_str(), 0700) == 0 && chown(p.c_str(), kNobody, kNobody) == 0;
       },
       "belongs to user 65534, not to this one"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (std::string(c.name) == "another user's" && !root) {
      continue;  // only root can give a directory away
    }
    const std::string path = base + "/" + c.name;
    ASSERT_TRUE(c.make(path));
    std::string why;
    EXPECT_EQ(kit::sdl::IsUsersOwnDirectory(path, &why), *c.says == '\0');
    EXPECT_NE(why.find(c.says), std::string::npos) << why;
  }
  // XDG_RUNTIME_DIR counts where it is the user's own, and only there.
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  const std::string saved = runtime != nullptr ? runtime : "";
  setenv("XDG_RUNTIME_DIR", (base + "/own, 0700").c_str(), 1);
  EXPECT_EQ(LockDirectory(), base + "/own, 0700");
  const std::string own = "/tmp/minigame-" + std::to_string(geteuid());
  for (const char* unusable : {"open to the group", "a link to one of its own", "missing"}) {
    setenv("XDG_RUNTIME_DIR", (base + "/" + unusable).c_str(), 1);
    EXPECT_EQ(LockDirectory(), own) << unusable;
  }
  saved.empty() ? unsetenv("XDG_RUNTIME_DIR") : setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
  [[maybe_unused]] const int removed = std::system(("rm -rf '" + base + "'").c_str());
}

// Without a runtime directory the lock lives in /tmp/minigame-UID, which
// any account could make first: one that is not the user's own is refused,
// and the line says what is wrong and what to do. Run as a user of the
// test's own (a uid no account has), so that the real user's is untouched.
TEST(InstanceLockTest, ASquattedDirectoryInTmpIsRefusedWithItsCause) {
  if (geteuid() != 0) {
    GTEST_SKIP() << "needs root to act as other users";
  }
  const uid_t player = 40000 + static_cast<uid_t>(getpid() % 20000);
  const std::string own = "/tmp/minigame-" + std::to_string(player);
  struct Case {
    const char* name;
    std::function<bool()> squat;
    const char* says;
  };
  char target[] = "/tmp/minigame-lock-target-XXXXXX";
  ASSERT_NE(mkdtemp(target), nullptr);
  ASSERT_EQ(chown(target, player, player), 0);
  const std::vector<Case> cases{
      {"made by another user",
       [&own] {
         return mkdir(own.c_str(), 0700) == 0 && chown(own.c_str(), kNobody, kNobody) == 0;
       },
       "belongs to user 65534"},
      {"a link to a directory of the player's",
       [&own, &target] { return symlink(target, own.c_str()) == 0; }, "is a symbolic link"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    [[maybe_unused]] const int cleared = std::system(("rm -rf '" + own + "'").c_str());
    ASSERT_TRUE(c.squat());
    int told[2];
    ASSERT_EQ(pipe(told), 0);
    const int status = InChild([&] {
      close(told[0]);
      unsetenv("XDG_RUNTIME_DIR");
      if (!BecomeUser(player)) {
        return 2;
      }
      kit::sdl::InstanceLock lock;
      const Result result = lock.Acquire(TestLockName(), kDisplay);
      (void)!write(told[1], lock.failure().data(), lock.failure().size());
      return result == Result::Failed ? 0 : 1;
    });
    close(told[1]);
    char failure[512] = {};
    (void)!read(told[0], failure, sizeof failure - 1);
    close(told[0]);
    EXPECT_EQ(status, 0) << failure;
    EXPECT_NE(std::string(failure).find(own + " " + c.says), std::string::npos) << failure;
    EXPECT_NE(std::string(failure).find("XDG_RUNTIME_DIR"), std::string::npos) << failure;
  }
  [[maybe_unused]] const int removed =
      std::system(("rm -rf '" + own + "' '" + std::string(target) + "'").c_str());
}

// What stopped the game before: another account binding the lock's old
// name in the abstract namespace, or a socket of that name in a directory
// every user shares. Neither is where the lock is now; no other account can
// reach the lock's own socket; one game per user still holds.
TEST(InstanceLockTest, AnotherUsersSquattingNamesCannotStopTheGame) {
  if (geteuid() != 0) {
    GTEST_SKIP() << "needs root to act as another user";
  }
  const std::string name = TestLockName();
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t squatter = fork();
  if (squatter == 0) {
    close(ready[0]);
    const bool squatted = BecomeUser(kNobody) &&
                          UnixSocketAt(name + ".instance." + std::to_string(getuid()), true) >= 0 &&
                          UnixSocketAt(name + ".instance.0", true) >= 0 &&
                          UnixSocketAt("/tmp/" + name, false) >= 0;
    (void)!write(ready[1], squatted ? "y" : "n", 1);
    pause();
    _exit(0);
  }
  close(ready[1]);
  char squatted = 0;
  ASSERT_EQ(read(ready[0], &squatted, 1), 1);
  close(ready[0]);
  ASSERT_EQ(squatted, 'y');

  kit::sdl::InstanceLock game;
  EXPECT_EQ(game.Acquire(name, kDisplay), Result::Acquired) << game.failure();
  kit::sdl::InstanceLock again;
  EXPECT_EQ(again.Acquire(name, kDisplay), Result::HeldElsewhere) << again.failure();
  EXPECT_TRUE(game.AnswerRequests());
  const std::string socketPath = LockDirectory() + "/" + name;
  const int reached = InChild([&socketPath] {
    if (!BecomeUser(kNobody)) {
      return 2;
    }
    const int fd = ConnectTo(socketPath);
    return fd >= 0 ? 1 : errno == EACCES ? 0 : 3;
  });
  EXPECT_EQ(reached, 0) << "another user reached the lock's socket";
  EXPECT_FALSE(game.AnswerRequests());
  Kill(squatter);
  unlink(("/tmp/" + name).c_str());
}

TEST(InstanceLockTest, ANameThatIsNoFileNameIsRefused) {
  for (const char* name : {"", ".", "..", "a/b", "../up", ".hidden"}) {
    kit::sdl::InstanceLock lock;
    EXPECT_EQ(lock.Acquire(name, kDisplay), Result::Failed) << name;
    EXPECT_NE(lock.failure().find("not a file's name"), std::string::npos) << lock.failure();
  }
}

}  // namespace
