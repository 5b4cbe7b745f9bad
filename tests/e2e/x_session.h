// The real program in a real X window: its own Xvfb server, the built
// minigame started in it, real key events through XTEST, and the window's
// pixels read back.
#pragma once

#include <X11/Xlib.h>
#include <sys/types.h>

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace e2e {

using namespace std::chrono_literals;

struct Rgb {
  int r;
  int g;
  int b;
};

// A started process, with its standard error kept in a file.
class Process {
 public:
  // Starts argv with the given variables set (an empty value unsets one).
  // It inherits no descriptor of the test's but inheritFd, and is killed
  // if the test dies first.
  Process(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
          int inheritFd = -1);
  ~Process();
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  pid_t pid() const { return pid_; }
  // The exit status once the process has ended within the time, else nothing.
  // A process killed by a signal reports 128 + the signal.
  std::optional<int> WaitFor(std::chrono::milliseconds limit);
  bool Running();
  void Signal(int signal);
  std::string Stderr() const;
  // CPU seconds (user and system) used so far.
  double CpuSeconds() const;

 private:
  pid_t pid_ = -1;
  std::optional<int> status_;
  std::string stderrPath_;
};

// An Xvfb server of the test's own, and a connection to it.
class XServer {
 public:
  XServer();
  ~XServer();
  XServer(const XServer&) = delete;
  XServer& operator=(const XServer&) = delete;

  Display* display() const { return display_; }
  const std::string& name() const { return name_; }

  // Every top-level window titled title.
  std::vector<Window> WindowsTitled(const std::string& title);
  // Waits for exactly one window with the title to be mapped.
  std::optional<Window> WaitForWindow(const std::string& title, std::chrono::milliseconds limit);

  // Presses a key (an X keysym), holds it about two frames, releases it.
  void Tap(unsigned long keysym);
  void Focus(Window window);
  // A plain window of the test's own, to take the focus away.
  Window CreateOtherWindow();
  // What a window manager does when the user closes the window.
  void RequestClose(Window window);

  // The window's pixels, row by row, as 640 x 480 colours.
  std::vector<Rgb> Capture(Window window);

  // Kills the server outright, as a crash of the display would; the test's
  // own connection is closed first.
  void Kill();

 private:
  Process* server_ = nullptr;
  Display* display_ = nullptr;
  std::string name_;
};

// Starts the game's binary on the server, with the given runtime directory
// (where its instance lock lives) and further variables.
std::unique_ptr<Process> StartGame(const std::string& binary, const XServer& server,
                                   const std::string& runtimeDir,
                                   std::map<std::string, std::string> env = {});

// A new directory only this user can enter, as a runtime directory is.
std::string MakePrivateDirectory();

// Pixels in [x0, x1) x [y0, y1) within tolerance of a colour.
int CountNear(const std::vector<Rgb>& pixels, int x0, int y0, int x1, int y1, Rgb colour,
              int tolerance = 24);

}  // namespace e2e
