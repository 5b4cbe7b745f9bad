#include "x_session.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace e2e {
namespace {

using Clock = std::chrono::steady_clock;

// Requests on a window that is gone or unmapped fail; the caller sees the
// failure in the result, and the test goes on.
int IgnoreXError(Display*, XErrorEvent*) {
  return 0;
}

std::string TempPath(const char* stem) {
  char pattern[64];
  std::snprintf(pattern, sizeof pattern, "/tmp/%s-XXXXXX", stem);
  const int fd = mkstemp(pattern);
  if (fd < 0) {
    throw std::runtime_error("mkstemp");
  }
  close(fd);
  return pattern;
}

}  // namespace

std::string MakePrivateDirectory() {
  char pattern[] = "/tmp/minigame-e2e-XXXXXX";
  if (mkdtemp(pattern) == nullptr) {
    throw std::runtime_error("mkdtemp");
  }
  return pattern;
}

Process::Process(const std::vector<std::string>& argv,
                 const std::map<std::string, std::string>& env, int inheritFd)
    : stderrPath_(TempPath("minigame-e2e-stderr")) {
  pid_ = fork();
  if (pid_ < 0) {
    throw std::runtime_error("fork");
  }
  if (pid_ == 0) {
    const int err = open(stderrPath_.c_str(), O_WRONLY | O_TRUNC);
    const int null = open("/dev/null", O_RDWR);
    dup2(null, STDIN_FILENO);
    dup2(null, STDOUT_FILENO);
    dup2(err, STDERR_FILENO);
    for (int fd = STDERR_FILENO + 1; fd < 1024; ++fd) {
      if (fd != inheritFd) {
        close(fd);
      }
    }
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    for (const auto& [name, value] : env) {
      if (value.empty()) {
        unsetenv(name.c_str());
      } else {
        setenv(name.c_str(), value.c_str(), 1);
      }
    }
    std::vector<char*> args;
    for (const std::string& arg : argv) {
      args.push_back(const_cast<char*>(arg.c_str()));
    }
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
}

Process::~Process() {
  if (Running()) {
    Signal(SIGKILL);
    WaitFor(5s);
  }
  unlink(stderrPath_.c_str());
}

std::optional<int> Process::WaitFor(std::chrono::milliseconds limit) {
  const auto end = Clock::now() + limit;
  while (!status_) {
    int status = 0;
    const pid_t done = waitpid(pid_, &status, WNOHANG);
    if (done == pid_) {
      status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    } else if (Clock::now() >= end) {
      break;
    } else {
      std::this_thread::sleep_for(10ms);
    }
  }
  return status_;
}

bool Process::Running() {
  return !WaitFor(0ms).has_value();
}

void Process::Signal(int signal) {
  if (!status_) {
    kill(pid_, signal);
  }
}

std::string Process::Stderr() const {
  std::ifstream file(stderrPath_);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

double Process::CpuSeconds() const {
  std::ifstream file("/proc/" + std::to_string(pid_) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  // Fields 14 and 15 (utime, stime) follow the command's closing parenthesis.
  std::istringstream fields(stat.substr(stat.rfind(')') + 2));
  std::string field;
  double ticks = 0;
  for (int i = 3; i <= 15 && fields >> field; ++i) {
    if (i >= 14) {
      ticks += std::stod(field);
    }
  }
  return ticks / sysconf(_SC_CLK_TCK);
}

XServer::XServer() {
  int fds[2];
  if (pipe(fds) != 0) {
    throw std::runtime_error("pipe");
  }
  // Xvfb takes the first free display and tells its number on the pipe.
  const int keep = fcntl(fds[1], F_DUPFD, 10);
  fcntl(fds[0], F_SETFD, FD_CLOEXEC);
  server_ = new Process({"Xvfb", "-displayfd", std::to_string(keep), "-screen", "0", "1024x768x24",
                         "-nolisten", "tcp", "-noreset"},
                        {}, keep);
  close(keep);
  close(fds[1]);
  std::string number;
  char c = 0;
  while (read(fds[0], &c, 1) == 1 && c != '\n') {
    number.push_back(c);
  }
  close(fds[0]);
  if (number.empty()) {
    throw std::runtime_error("Xvfb did not start: " + server_->Stderr());
  }
  name_ = ":" + number;
  display_ = XOpenDisplay(name_.c_str());
  if (display_ == nullptr) {
    throw std::runtime_error("cannot connect to " + name_);
  }
  XSetErrorHandler(IgnoreXError);
}

void XServer::Kill() {
  if (display_ != nullptr) {
    XCloseDisplay(display_);
    display_ = nullptr;
  }
  server_->Signal(SIGKILL);
  server_->WaitFor(5s);
}

XServer::~XServer() {
  if (display_ != nullptr) {
    XCloseDisplay(display_);
  }
  server_->Signal(SIGTERM);
  server_->WaitFor(5s);
  delete server_;
}

std::vector<Window> XServer::WindowsTitled(const std::string& title) {
  std::vector<Window> found;
  Window root = 0;
  Window parent = 0;
  Window* children = nullptr;
  unsigned count = 0;
  if (XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &count) == 0) {
    return found;
  }
  for (unsigned i = 0; i < count; ++i) {
    char* name = nullptr;
    if (XFetchName(display_, children[i], &name) != 0 && name != nullptr) {
      if (title == name) {
        found.push_back(children[i]);
      }
      XFree(name);
    }
  }
  XFree(children);
  return found;
}

std::optional<Window> XServer::WaitForWindow(const std::string& title,
                                             std::chrono::milliseconds limit) {
  const auto end = Clock::now() + limit;
  while (Clock::now() < end) {
    const auto windows = WindowsTitled(title);
    if (windows.size() == 1) {
      XWindowAttributes attributes{};
      XGetWindowAttributes(display_, windows[0], &attributes);
      if (attributes.map_state == IsViewable) {
        std::this_thread::sleep_for(300ms);  // let the first frames arrive
        return windows[0];
      }
    }
    std::this_thread::sleep_for(20ms);
  }
  return std::nullopt;
}

void XServer::Tap(unsigned long keysym) {
  const KeyCode code = XKeysymToKeycode(display_, keysym);
  XTestFakeKeyEvent(display_, code, True, CurrentTime);
  XFlush(display_);
  std::this_thread::sleep_for(40ms);
  XTestFakeKeyEvent(display_, code, False, CurrentTime);
  XFlush(display_);
  std::this_thread::sleep_for(40ms);
}

void XServer::Focus(Window window) {
  XSetInputFocus(display_, window, RevertToPointerRoot, CurrentTime);
  XSync(display_, False);
}

Window XServer::CreateOtherWindow() {
  const Window window =
      XCreateSimpleWindow(display_, DefaultRootWindow(display_), 700, 0, 200, 200, 0, 0, 0);
  XMapWindow(display_, window);
  XSync(display_, False);
  return window;
}

void XServer::RequestClose(Window window) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(display_, window, False, NoEventMask, &event);
  XFlush(display_);
}

std::vector<Rgb> XServer::Capture(Window window) {
  std::vector<Rgb> pixels;
  XImage* image = XGetImage(display_, window, 0, 0, 640, 480, AllPlanes, ZPixmap);
  if (image == nullptr) {
    return pixels;
  }
  pixels.reserve(640 * 480);
  for (int y = 0; y < 480; ++y) {
    for (int x = 0; x < 640; ++x) {
      const unsigned long p = XGetPixel(image, x, y);
      pixels.push_back({static_cast<int>((p >> 16) & 0xFF), static_cast<int>((p >> 8) & 0xFF),
                        static_cast<int>(p & 0xFF)});
    }
  }
  XDestroyImage(image);
  return pixels;
}

std::unique_ptr<Process> StartGame(const std::string& binary, const XServer& server,
                                   const std::string& runtimeDir,
                                   std::map<std::string, std::string> env) {
  env.emplace("DISPLAY", server.name());
  env.emplace("SDL_VIDEODRIVER", "x11");
  env.emplace("XDG_RUNTIME_DIR", runtimeDir);
  return std::make_unique<Process>(std::vector<std::string>{binary}, env);
}

int CountNear(const std::vector<Rgb>& pixels, int x0, int y0, int x1, int y1, Rgb colour,
              int tolerance) {
  int count = 0;
  for (int y = std::max(y0, 0); y < std::min(y1, 480) && !pixels.empty(); ++y) {
    for (int x = std::max(x0, 0); x < std::min(x1, 640); ++x) {
      const Rgb& p = pixels[y * 640 + x];
      count += std::abs(p.r - colour.r) <= tolerance && std::abs(p.g - colour.g) <= tolerance &&
               std::abs(p.b - colour.b) <= tolerance;
    }
  }
  return count;
}

}  // namespace e2e
