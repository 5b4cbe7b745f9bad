// One running instance per user, and later launches answered by it.
#pragma once

#include <string>

namespace kit::sdl {

// Where this user's locks live: a directory that only the user can write
// in. $XDG_RUNTIME_DIR where it is the user's own (owned by the user, mode
// 0700, not a symbolic link), as the desktop session makes it; otherwise
// /tmp/minigame-UID, made 0700 if it is missing. Either is checked afresh at
// every use. Empty, with why set, when neither is the user's own: another
// account made the one in /tmp, say, or it was replaced by a symbolic link.
std::string LockDirectory(std::string* why);

// Whether path is a directory of this user's own that no other account can
// write in or replace: owned by the user, mode 0700, not a symbolic link.
// Otherwise false, with why set to what is wrong.
bool IsUsersOwnDirectory(const std::string& path, std::string* why);

// Holds the lock while it lives. The lock is two files in the user's lock
// directory: NAME.lock, which the holder keeps locked (flock) and in which
// it writes the display it plays on, and NAME, a Unix socket it listens on.
// Only the user can make either, so no other account can take the lock's
// place; the kernel lets go of the file lock with its holder however the
// process ends, kill -9 included, and the next holder replaces the socket
// that is left behind.
//
// A later launch that finds the file locked reads the holder's display. On
// another display it goes no further: the player is told where the game is
// instead of it rising on a screen they may not be looking at. On the same
// display it connects to the socket. That one connection is the whole
// exchange, and nothing is sent over it: the launch reads the holder's
// credential from it, and the holder reads the launch's, a launch of the
// same user being a request to bring the game's window to the front. The
// holder drains its connections with AnswerRequests; until it does, they
// wait in a backlog long enough for thousands of launches.
class InstanceLock {
 public:
  enum class Result {
    Acquired,
    HeldElsewhere,   // another process of this user holds it (asked for its window now)
    HeldOnADisplay,  // another process of this user holds it on another display: elsewhere()
    Failed,          // no lock directory or socket, or a holder that does not answer;
                     // failure() says which
  };

  InstanceLock() = default;
  ~InstanceLock();
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;

  // name is the lock's own name, a file name; display the one this process
  // plays on (DISPLAY, say), or empty where it has none.
  Result Acquire(const std::string& name, const std::string& display);
  void Release();

  // Accepts every launch waiting on the lock and closes its connection,
  // without ever waiting. True if one of them ran as this user: the window
  // should come to the front. Connections of other users are closed and
  // change nothing. False while the lock is not held. Called once a frame
  // and now and then while the game waits inactive.
  bool AnswerRequests();

  // The socket launches connect to, for a wait to watch; -1 while the lock
  // is not held.
  int Socket() const { return socket_; }

  // The holder's display, after an Acquire that found it on another one.
  const std::string& elsewhere() const { return elsewhere_; }

  // Why the last Acquire failed, for the line that reports it; empty after
  // one that did not fail.
  const std::string& failure() const { return failure_; }

 private:
  Result Fail(std::string cause);
  Result Hold(const std::string& socketPath, const std::string& display);

  int file_ = -1;    // NAME.lock, locked while held
  int socket_ = -1;  // listening while held
  std::string socketPath_;
  std::string elsewhere_;
  std::string failure_;
};

// The display SDL will open, as the environment names it: X11's where
// both are there, as SDL prefers it; empty where neither is.
std::string DisplayToOpen();

// Whether two display names name the same display: ":0" and ":0.0" do,
// as do "unix:0" and ":0".
bool SameDisplay(const std::string& a, const std::string& b);

}  // namespace kit::sdl
