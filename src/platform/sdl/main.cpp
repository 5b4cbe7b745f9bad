// The process entry outside Windows, where WinMain is the game's own entry.
#include "platform/game_kit.h"
#include "platform/core/driver.h"

#if !defined(_WIN32)
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

namespace {

// Started with a standard stream closed, the next file opened would take its
// number, and whatever a library writes to stderr would go into it (the X
// connection, for one). /dev/null stands in for each one that is closed.
void OpenClosedStandardStreams() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
      const int opened = open("/dev/null", O_RDWR);
      if (opened >= 0 && opened != fd) {
        dup2(opened, fd);
        close(opened);
      }
    }
  }
}

}  // namespace

int main() {
  OpenClosedStandardStreams();
  // A display that went away is seen as a lost connection, not as a signal.
  signal(SIGPIPE, SIG_IGN);
  WinMain(nullptr, nullptr, nullptr, 0);
  return kit::ExitStatus();
}
#endif
