// An X server of the test's own, for the kit in a real window: Xvfb,
// started on a display number it picks itself, stopped with the object.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

class XvfbServer {
 public:
  // The screen as Xvfb's -screen takes it: WIDTHxHEIGHTxDEPTH; more of
  // Xvfb's options may follow (-extension MIT-SHM, say).
  explicit XvfbServer(const char* screen = "800x600x24", std::vector<std::string> options = {}) {
    int ready[2];
    if (pipe(ready) != 0) {
      return;
    }
    pid_ = fork();
    if (pid_ == 0) {
      close(ready[0]);
      const std::string fd = std::to_string(ready[1]);
      // Kept up while no client is connected, between two windows.
      std::vector<const char*> argv{"Xvfb", "-displayfd", fd.c_str(), "-screen", "0",
                                    screen, "-nolisten",  "tcp",      "-noreset"};
      for (const std::string& option : options) {
        argv.push_back(option.c_str());
      }
      argv.push_back(nullptr);
      execvp(argv[0], const_cast<char* const*>(argv.data()));
      _exit(127);
    }
    close(ready[1]);
    // Xvfb writes the display's number and a newline, in pieces, once it
    // accepts connections; the pipe stays open until the line is complete,
    // or Xvfb fails on the write.
    std::string number;
    char c = 0;
    while (read(ready[0], &c, 1) == 1 && c != '\n') {
      number += c;
    }
    close(ready[0]);
    if (c == '\n' && !number.empty()) {
      display_ = ":" + number;
    }
  }
  ~XvfbServer() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  const std::string& display() const { return display_; }

  // Has the kit open its window on this server, through the link: a pixel
  // path even with a GPU.
  void UseForTheKit() const {
    setenv("DISPLAY", display_.c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    setenv("SDL_FRAMEBUFFER_ACCELERATION", "0", 1);
  }

 private:
  pid_t pid_ = -1;
  std::string display_;
};
