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
  // CPU time used so far by all its threads, to the nanosecond.
  std::chrono::nanoseconds Cpu() const;
  // Waits until the process has used almost no CPU for a while, as a game
  // does that waits for its window to become active again. False if it
  // never did within the limit.
  bool WaitUntilIdle(std::chrono::milliseconds limit);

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
