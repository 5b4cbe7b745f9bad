#include "platform/sdl/instance_lock.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Result = kit::sdl::InstanceLock::Result;

// A name of this test process's own, so parallel tests never meet.
std::string TestLockName() {
  return "minigame-lock-test-" + std::to_string(getpid());
}

// Runs holder in a child process that keeps the lock until killed; the
// child's verdict on its own Acquire comes back through a pipe.
pid_t HoldInChild(const std::string& name, uid_t uid) {
  int ready[2];
  if (pipe(ready) != 0) {
    return -1;
  }
  const pid_t holder = fork();
  if (holder == 0) {
    close(ready[0]);
    if (uid != geteuid() && setuid(uid) != 0) {
      _exit(1);
    }
    kit::sdl::InstanceLock lock;
    const char held = lock.Acquire(name) == Result::Acquired ? 'y' : 'n';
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

TEST(InstanceLockTest, OneHolderAtATime) {
  kit::sdl::InstanceLock first;
  kit::sdl::InstanceLock second;
  EXPECT_EQ(first.Acquire(TestLockName()), Result::Acquired);
  EXPECT_EQ(second.Acquire(TestLockName()), Result::HeldElsewhere);
  first.Release();
  EXPECT_EQ(second.Acquire(TestLockName()), Result::Acquired);
}

TEST(InstanceLockTest, DiesWithAHolderKilledOutright) {
  const pid_t holder = HoldInChild(TestLockName(), geteuid());
  ASSERT_GT(holder, 0);
  kit::sdl::InstanceLock lock;
  EXPECT_EQ(lock.Acquire(TestLockName()), Result::HeldElsewhere);
  Kill(holder);
  EXPECT_EQ(lock.Acquire(TestLockName()), Result::Acquired);
}

// Anyone may bind a name in the abstract namespace: a name taken by another
// user's process is not this user's game, and the start fails with a cause.
TEST(InstanceLockTest, ANameTakenByAnotherUserIsAFailureNotARunningGame) {
  if (geteuid() != 0) {
    GTEST_SKIP() << "needs root to run a holder as another user";
  }
  const pid_t holder = HoldInChild(TestLockName(), 65534);  // nobody
  ASSERT_GT(holder, 0);
  kit::sdl::InstanceLock lock;
  EXPECT_EQ(lock.Acquire(TestLockName()), Result::Failed);
  EXPECT_NE(lock.failure().find("another user"), std::string::npos) << lock.failure();
  Kill(holder);
}

// A holder busy elsewhere (a game still starting, or between two frames)
// answers nobody for a while: every launch meanwhile still finds this
// user's game, and the holder's next answer takes them all at once.
TEST(InstanceLockTest, EveryLaunchFindsTheHolderAndAsksForItsWindowOnce) {
  constexpr int kLaunches = 200;
  kit::sdl::InstanceLock holder;
  ASSERT_EQ(holder.Acquire(TestLockName()), Result::Acquired);
  EXPECT_FALSE(holder.AnswerRequests()) << "asked before any launch";
  for (int launch = 1; launch <= kLaunches; ++launch) {
    kit::sdl::InstanceLock later;
    ASSERT_EQ(later.Acquire(TestLockName()), Result::HeldElsewhere)
        << "launch " << launch << ": " << later.failure();
  }
  EXPECT_TRUE(holder.AnswerRequests());
  EXPECT_FALSE(holder.AnswerRequests()) << "a launch was answered twice";
  kit::sdl::InstanceLock later;
  EXPECT_EQ(later.Acquire(TestLockName()), Result::HeldElsewhere);
  EXPECT_TRUE(holder.AnswerRequests());
}

// A process connecting to the lock's name as the given user, as another
// user's program could: it reports once connected, then waits until the
// holder closes the connection, and exits with 0 if it was closed.
pid_t ConnectInChild(const std::string& name, uid_t uid, int connectedFd) {
  const pid_t child = fork();
  if (child == 0) {
    if (uid != geteuid() && (setgid(uid) != 0 || setuid(uid) != 0)) {
      _exit(2);
    }
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path + 1, name.data(), name.size());
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0 ||
        connect(fd, reinterpret_cast<const sockaddr*>(&address),
                static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size())) != 0) {
      _exit(3);
    }
    (void)!write(connectedFd, "c", 1);
    char byte = 0;
    _exit(read(fd, &byte, 1) == 0 ? 0 : 4);
  }
  return child;
}

TEST(InstanceLockTest, OnlyThisUsersConnectionsAskForTheWindowAndEveryOneIsClosed) {
  struct Case {
    const char* name;
    uid_t uid;
    bool asks;
  };
  const std::vector<Case> cases{
      {"this user", geteuid(), true}, {"another user", 65534, false},  // nobody
  };
  kit::sdl::InstanceLock holder;
  ASSERT_EQ(holder.Acquire(TestLockName()), Result::Acquired);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.uid != geteuid() && geteuid() != 0) {
      GTEST_SKIP() << "needs root to connect as another user";
    }
    int connected[2];
    ASSERT_EQ(pipe(connected), 0);
    const pid_t child = ConnectInChild(TestLockName(), c.uid, connected[1]);
    close(connected[1]);
    char byte = 0;
    const bool reported = read(connected[0], &byte, 1) == 1;
    close(connected[0]);
    EXPECT_EQ(holder.AnswerRequests(), reported && c.asks);
    int status = -1;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(reported) << "the child did not connect: status " << status;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the connection stayed open";
  }
}

// Only a credential says whose the name is: a name whose holder cannot be
// reached (bound but not listening, or listening with its backlog full) is
// a failure that says so, never another user's program.
TEST(InstanceLockTest, AnUnreachableHolderIsNotTakenForAnotherUser) {
  struct Case {
    const char* name;
    bool listening;
    const char* says;
  };
  const std::vector<Case> cases{
      {"bound, not listening", false, "refuses connections"},
      {"listening, its backlog full", true, "does not answer"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string name = TestLockName();
    std::memcpy(address.sun_path + 1, name.data(), name.size());
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
    const int squatter = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_EQ(bind(squatter, reinterpret_cast<const sockaddr*>(&address), length), 0);
    std::vector<int> waiting;
    if (c.listening) {
      ASSERT_EQ(listen(squatter, 0), 0);
      for (;;) {
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
        waiting.push_back(fd);
        if (connect(fd, reinterpret_cast<const sockaddr*>(&address), length) != 0) {
          ASSERT_EQ(errno, EAGAIN);
          break;
        }
      }
    }
    kit::sdl::InstanceLock lock;
    EXPECT_EQ(lock.Acquire(name), Result::Failed);
    EXPECT_NE(lock.failure().find(c.says), std::string::npos) << lock.failure();
    EXPECT_EQ(lock.failure().find("another user"), std::string::npos) << lock.failure();
    for (int fd : waiting) {
      close(fd);
    }
    close(squatter);
    EXPECT_EQ(lock.Acquire(name), Result::Acquired) << lock.failure();
  }
}

TEST(InstanceLockTest, ALockNameMadeTheUsersHoldsTheUserAndNothingOfTheEnvironment) {
  const std::string name = kit::sdl::UsersOwn("minigame");
  EXPECT_NE(name.find(std::to_string(geteuid())), std::string::npos) << name;
  EXPECT_NE(kit::sdl::UsersOwn("minigame-test"), name);
  for (const char* variable : {"XDG_RUNTIME_DIR", "HOME", "XDG_CACHE_HOME"}) {
    setenv(variable, "/nonexistent", 1);
    EXPECT_EQ(kit::sdl::UsersOwn("minigame"), name) << variable;
    unsetenv(variable);
    EXPECT_EQ(kit::sdl::UsersOwn("minigame"), name) << variable;
  }
}

}  // namespace
