#include "platform/sdl/instance_lock.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace {

using Result = kit::InstanceLock::Result;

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
    kit::InstanceLock lock;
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
  kit::InstanceLock first;
  kit::InstanceLock second;
  EXPECT_EQ(first.Acquire(TestLockName()), Result::Acquired);
  EXPECT_EQ(second.Acquire(TestLockName()), Result::HeldElsewhere);
  first.Release();
  EXPECT_EQ(second.Acquire(TestLockName()), Result::Acquired);
}

TEST(InstanceLockTest, DiesWithAHolderKilledOutright) {
  const pid_t holder = HoldInChild(TestLockName(), geteuid());
  ASSERT_GT(holder, 0);
  kit::InstanceLock lock;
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
  kit::InstanceLock lock;
  EXPECT_EQ(lock.Acquire(TestLockName()), Result::Failed);
  Kill(holder);
}

TEST(InstanceLockTest, TheUsersLockNameDoesNotDependOnTheEnvironment) {
  const std::string name = kit::UserInstanceLockName();
  EXPECT_NE(name.find(std::to_string(geteuid())), std::string::npos) << name;
  for (const char* variable : {"XDG_RUNTIME_DIR", "HOME", "XDG_CACHE_HOME"}) {
    setenv(variable, "/nonexistent", 1);
    EXPECT_EQ(kit::UserInstanceLockName(), name) << variable;
    unsetenv(variable);
    EXPECT_EQ(kit::UserInstanceLockName(), name) << variable;
  }
}

}  // namespace
