// One running instance per user, and later launches answered by it.
#pragma once

#include <string>

namespace kit::sdl {

// The lock's name made this user's. The names of Linux's abstract sockets
// are the whole machine's: the user's id goes into it, and nothing else
// does, so that one user never gets two games whatever the environment
// says.
std::string UsersOwn(const std::string& lockName);

// Holds the lock while it lives. On Linux the lock is a Unix socket bound to
// a name in the abstract namespace: it needs no file that could be missing,
// shared or replaced by a link, and the kernel frees it with its holder
// however the process ends, kill -9 included.
//
// A later launch that finds the name taken connects to it. That one
// connection is the whole exchange, and nothing is sent over it: the
// launch reads the holder's credential from it (only a credential tells
// whose the name is), and the holder reads the launch's, a launch of the
// same user being a request to bring the game's window to the front. The
// holder drains its connections with AnswerRequests; until it does, they
// wait in a backlog long enough for thousands of launches.
class InstanceLock {
 public:
  enum class Result {
    Acquired,
    HeldElsewhere,  // another process of this user holds it (on Linux, asked for its window now)
    Failed,         // no socket, or the name is taken by another user's process or by a
                    // process that does not answer; failure() says which
  };

  InstanceLock() = default;
  ~InstanceLock();
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;

  Result Acquire(const std::string& name);
  void Release();

  // Accepts every launch waiting on the lock and closes its connection,
  // without ever waiting. True if one of them ran as this user: the window
  // should come to the front. Connections of other users are closed and
  // change nothing. False while the lock is not held. Called once a frame
  // and now and then while the game waits inactive.
  bool AnswerRequests();

  // The socket launches connect to, for a wait to watch; -1 while the lock
  // is not held.
  int Socket() const { return fd_; }

  // Why the last Acquire failed, for the line that reports it; empty after
  // one that did not fail.
  const std::string& failure() const { return failure_; }

 private:
  Result Fail(std::string cause);

  int fd_ = -1;
  std::string failure_;
};

}  // namespace kit::sdl
