// Processes the end-to-end tests start: the game, its X server, valgrind.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace e2e {

using namespace std::chrono_literals;

// A network namespace of the test's own, for the games and servers it
// starts: a server there listens on a loopback no other test reaches. Each
// game still reaches its X server through the server's socket file. (Games
// started together see each other's instance lock through the runtime
// directory they are given, not through the scope.)
class NetworkScope {
 public:
  NetworkScope();
  ~NetworkScope();
  NetworkScope(const NetworkScope&) = delete;
  NetworkScope& operator=(const NetworkScope&) = delete;

  // A process living in the scope, whose namespaces a new process joins.
  pid_t holder() const { return holder_; }
  // A TCP port on 127.0.0.1 in the scope that no socket holds, for a server
  // that the test's processes in the scope reach there. The scope's loopback
  // interface, down in a new network namespace, is brought up first. Only the
  // test's own processes live in the scope, so none takes the port before
  // the server does.
  int FreeLoopbackPort() const;

 private:
  pid_t holder_ = -1;
};

// How a process is started.
struct Launch {
  std::vector<std::string> argv;
  // Variables set for it; an empty value unsets one.
  std::map<std::string, std::string> env{};
  // A descriptor of the test's that it inherits; it gets no other.
  int inheritFd = -1;
  // Standard streams (0, 1, 2) it starts with closed, as `prog >&- 2>&-`
  // does; the others are /dev/null for input and output and a file for
  // standard error.
  std::vector<int> closedStreams{};
  // The network scope it runs in, or none for the test's own.
  const NetworkScope* scope = nullptr;
};

// One look at a thread in /proc: whether it was asleep, waiting for
// something (state S), and how many times it had gone to sleep so far (its
// voluntary context switches).
struct ThreadLook {
  bool asleep = false;
  long sleeps = 0;
};

// A thread watched over a span, looked at every 10 ms. A look that falls
// within one of its wake-ups finds it awake, and the wake-up ends when it
// goes to sleep again, which the count of its sleeps shows: a thread asleep
// at every look but those within its wake-ups is asleep again at the end,
// having gone to sleep once for each wake-up (or more, where it waited for
// something on the way). So a look that finds it awake at the end of the
// span is followed by more, until one finds it asleep or a limit passes. A
// thread that spins is never seen asleep again; one that naps between polls,
// or draws frames, sleeps far more often than one whose wait ends once a
// second.
struct ThreadWatch {
  int looks = 0;
  int awake = 0;    // looks that found it awake
  long sleeps = 0;  // times it went to sleep again from the first look to the last
  bool asleepAtEnd = false;

  // Asleep at the end after at most so many sleeps.
  bool SleptBetweenWakeUps(long mostSleeps) const { return asleepAtEnd && sleeps <= mostSleeps; }
  std::string Summary() const;
};

// A started process, with its standard error kept in a file. It is killed if
// the test dies first.
class Process {
 public:
  explicit Process(const Launch& launch);
  ~Process();
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  pid_t pid() const { return pid_; }
  // The exit status once the process has ended within the time, else nothing.
  // A process killed by a signal reports 128 + the signal.
  std::optional<int> WaitFor(std::chrono::milliseconds limit);
  bool Running();
  void Signal(int signal);
  // Asks the process to end (SIGTERM, as a session's end does) and returns
  // as WaitFor does.
  std::optional<int> End(std::chrono::milliseconds limit);
  std::string Stderr() const;
  // Its main thread (whose thread ID is the process's) now; nothing once it
  // has ended.
  std::optional<ThreadLook> MainThread() const;
  // Waits until the main thread has been seen asleep at every look over a
  // quarter of a second, in one sleep: it never woke meanwhile, as a game
  // waiting for events does between its wake-ups a second apart, and one
  // drawing frames, which sleeps 60 times a second, never does. False if it
  // was not so within the limit, or the process ended.
  bool WaitUntilAsleep(std::chrono::milliseconds limit);
  // Watches the main thread over the span (see ThreadWatch); past it, until
  // a look finds it asleep or the limit passes.
  ThreadWatch WatchMainThread(std::chrono::milliseconds span,
                              std::chrono::milliseconds limit = 5s) const;

 private:
  pid_t pid_ = -1;
  std::optional<int> status_;
  std::string stderrPath_;
};

// A new directory only this user can enter, as a runtime directory is.
std::string MakePrivateDirectory();

// Such a directory for as long as this lives, then removed with all that was
// left in it.
class PrivateDirectory {
 public:
  PrivateDirectory() : path_(MakePrivateDirectory()) {}
  ~PrivateDirectory();
  PrivateDirectory(const PrivateDirectory&) = delete;
  PrivateDirectory& operator=(const PrivateDirectory&) = delete;

  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// Looks whether done holds, every millisecond, until it does (true) or the
// limit passes (false).
bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit);

}  // namespace e2e
