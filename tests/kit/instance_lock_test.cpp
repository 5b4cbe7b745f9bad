/*
 * Tests that one lock file admits a single holder at a time, that the lock ends with the process
 * holding it, and how the lock's directory is chosen from the environment. Each test works in a
 * fresh temporary directory that is deleted after it. The directory test sets environment
 * variables for the whole process, then calls the chooser again after each change.
 */
#include "platform/sdl/instance_lock.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace {

using Result = kit::InstanceLock::Result;

class LockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/minigame-lock-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { ASSERT_EQ(system(("rm -rf '" + dir_ + "'").c_str()), 0); }

  std::string dir_;
};

TEST_F(LockTest, OneHolderAtATime) {
  const std::string path = dir_ + "/minigame.lock";
  kit::InstanceLock first;
  kit::InstanceLock second;
  EXPECT_EQ(first.Acquire(path), Result::Acquired);
  EXPECT_EQ(second.Acquire(path), Result::HeldElsewhere);
  first.Release();
  EXPECT_EQ(second.Acquire(path), Result::Acquired);
}

TEST_F(LockTest, DiesWithAHolderKilledOutright) {
  const std::string path = dir_ + "/minigame.lock";
  // The child reports through this pipe once it has tried the lock; without that wait the parent
  // could take the lock first.
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t holder = fork();
  ASSERT_GE(holder, 0);
  if (holder == 0) {
    kit::InstanceLock lock;
    const char held = lock.Acquire(path) == Result::Acquired ? 'y' : 'n';
    (void)!write(ready[1], &held, 1);
    // The child stays here holding the lock until SIGKILL, which lets no destructor or release
    // run.
    pause();
    _exit(0);
  }
  char held = 0;
  ASSERT_EQ(read(ready[0], &held, 1), 1);
  ASSERT_EQ(held, 'y');
  kit::InstanceLock lock;
  EXPECT_EQ(lock.Acquire(path), Result::HeldElsewhere);
  kill(holder, SIGKILL);
  int status = 0;
  // kill only sends the signal; waiting for the child makes sure it has ended before the lock is
  // tried again.
  waitpid(holder, &status, 0);
  EXPECT_EQ(lock.Acquire(path), Result::Acquired);
  close(ready[0]);
  close(ready[1]);
}

TEST_F(LockTest, LivesInAPrivateRuntimeDirectoryOrAPrivateCacheDirectory) {
  const std::string runtime = dir_ + "/runtime";
  const std::string home = dir_ + "/home";
  ASSERT_EQ(mkdir(runtime.c_str(), 0700), 0);
  ASSERT_EQ(mkdir(home.c_str(), 0755), 0);
  setenv("HOME", home.c_str(), 1);
  unsetenv("XDG_CACHE_HOME");
  const std::string fallback = home + "/.cache/minigame";

  setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  EXPECT_EQ(kit::InstanceLockDirectory(), runtime);

  // A runtime directory others may enter is not trusted.
  ASSERT_EQ(chmod(runtime.c_str(), 01777), 0);
  EXPECT_EQ(kit::InstanceLockDirectory(), fallback);
  struct stat info {};
  ASSERT_EQ(stat(fallback.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);

  unsetenv("XDG_RUNTIME_DIR");
  EXPECT_EQ(kit::InstanceLockDirectory(), fallback);
  // A relative path is passed over just as an unset variable is.
  setenv("XDG_RUNTIME_DIR", "relative/path", 1);
  EXPECT_EQ(kit::InstanceLockDirectory(), fallback);

  // A fallback directory that others can enter is refused, not used.
  ASSERT_EQ(chmod(fallback.c_str(), 0777), 0);
  EXPECT_EQ(kit::InstanceLockDirectory(), std::nullopt);
}

}  // namespace
