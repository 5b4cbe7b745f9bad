// The game launched again and again while it runs, as a player clicking its
// menu entry does: every later launch ends at once with status 0, the first
// plays on and brings its window to the front, another user cannot even
// connect to its lock, and a launch on another display is told where the
// game is instead.
// GoogleTest before Xlib, whose macros (None, Bool) would break it.
#include <gtest/gtest.h>
// clang-format off
#include <X11/Xlib.h>
#include <X11/keysym.h>
// clang-format on
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <thread>

#include "platform/sdl/instance_lock.h"
#include "x_session.h"

namespace {

using namespace e2e;
using Clock = std::chrono::steady_clock;

constexpr auto kStartLimit = 10s;
// How long a later launch may take to end, and anything it asked for to
// show on the screen.
constexpr auto kEndLimit = 5s;

// A second connection to the server that sees what a window manager would:
// the requests clients send to the root window. It also makes the window
// that covers the game's.
class Observer {
 public:
  explicit Observer(const std::string& display) : display_(XOpenDisplay(display.c_str())) {
    if (display_ == nullptr) {
      throw std::runtime_error("cannot connect to " + display);
    }
    XSelectInput(display_, DefaultRootWindow(display_), SubstructureNotifyMask);
    activeWindow_ = XInternAtom(display_, "_NET_ACTIVE_WINDOW", False);
    XSync(display_, False);
  }
  ~Observer() { XCloseDisplay(display_); }
  Observer(const Observer&) = delete;
  Observer& operator=(const Observer&) = delete;

  // A window of the observer's own over the top left quarter of the given
  // one, on top of it: the rest of the game's window still shows, so that
  // its frames are still counted.
  Window Cover(Window window) {
    XWindowAttributes under{};
    XGetWindowAttributes(display_, window, &under);
    const Window cover =
        XCreateSimpleWindow(display_, DefaultRootWindow(display_), under.x, under.y,
                            under.width / 2, under.height / 2, 0, 0, 0xFF0000);
    XMapRaised(display_, cover);
    XSync(display_, False);
    return cover;
  }

  // Whether a is stacked above b, both children of the root.
  bool StackedAbove(Window a, Window b) { return e2e::StackedAbove(display_, a, b); }

  // The requests to activate the window (raise it and give it the focus)
  // that clients have sent to the window manager since the last call.
  int ActivationRequests(Window window) {
    XSync(display_, False);
    int requests = 0;
    while (XPending(display_) > 0) {
      XEvent event;
      XNextEvent(display_, &event);
      requests += event.type == ClientMessage && event.xclient.message_type == activeWindow_ &&
                  event.xclient.window == window;
    }
    return requests;
  }

 private:
  Display* display_;
  Atom activeWindow_ = 0;
};

// Connects to the game's lock as another user would: a child process that
// takes the user's id and tries. Exits with 0 if the connection was refused
// for want of permission, as it must be (anything else: it was not).
pid_t ConnectAsAnotherUser(const std::string& runtimeDir, uid_t uid) {
  const std::string path = runtimeDir + "/" + MINIGAME_APP_ID;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.data(), path.size());
  const pid_t child = fork();
  if (child == 0) {
    if (setgid(uid) != 0 || setuid(uid) != 0) {
      _exit(2);
    }
    const int connection = socket(AF_UNIX, SOCK_STREAM, 0);
    if (connect(connection, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
      _exit(3);
    }
    _exit(errno == EACCES ? 0 : 4);
  }
  return child;
}

std::optional<int> WaitForChild(pid_t child, std::chrono::milliseconds limit) {
  std::optional<int> status;
  WaitUntil(
      [&] {
        int raw = 0;
        if (waitpid(child, &raw, WNOHANG) == child) {
          status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
        }
        return status.has_value();
      },
      limit);
  if (!status) {
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
  }
  return status;
}

class Relaunch : public ::testing::Test {
 protected:
  void TearDown() override {
    if (game_) {
      EXPECT_EQ(game_->End(kEndLimit), std::optional<int>(0)) << game_->Stderr();
    }
  }

  // Starts the first game and enters the game screen.
  Window Start() {
    game_ = StartGame(MINIGAME_BINARY, x_, scope_, runtime_.path());
    const auto window = x_.WaitForWindow("DxLib", game_->pid(), kStartLimit);
    if (!window) {
      ADD_FAILURE() << "no window; the game said: " << game_->Stderr();
      return 0;
    }
    x_.Focus(*window);
    x_.Tap(*window, XK_Return, 1);
    return *window;
  }

  std::unique_ptr<Process> Launch() {
    return StartGame(MINIGAME_BINARY, x_, scope_, runtime_.path());
  }

  // A later launch: it ends with status 0 and says nothing.
  void ExpectEndsAtOnce(Process& launch, const std::string& context) {
    EXPECT_EQ(launch.WaitFor(kEndLimit), std::optional<int>(0))
        << context << ": " << launch.Stderr();
    EXPECT_EQ(launch.Stderr(), "") << context;
  }

  NetworkScope scope_;
  XServer x_;
  PrivateDirectory runtime_;  // the games' XDG_RUNTIME_DIR, removed once they have ended
  std::unique_ptr<Process> game_;
};

// Launches one after another, as clicks come, then many at the same moment.
TEST_F(Relaunch, FiftyLaunchesAndMoreEndAtOnceWithStatusZeroWhileTheFirstPlaysOn) {
  constexpr int kOneByOne = 30;
  constexpr int kAtOnce = 30;
  const Window window = Start();
  ASSERT_NE(window, 0u);
  const auto began = Clock::now();
  Clock::duration longest{};
  for (int launch = 1; launch <= kOneByOne; ++launch) {
    const auto start = Clock::now();
    auto later = Launch();
    ExpectEndsAtOnce(*later, "launch " + std::to_string(launch));
    longest = std::max(longest, Clock::now() - start);
  }
  std::vector<std::unique_ptr<Process>> burst;
  for (int launch = 1; launch <= kAtOnce; ++launch) {
    burst.push_back(Launch());
  }
  for (std::size_t i = 0; i < burst.size(); ++i) {
    ExpectEndsAtOnce(*burst[i], "launch " + std::to_string(kOneByOne + 1 + i) + ", at once");
  }
  std::printf("%d launches in %.2f s, the longest one by one %.0f ms\n", kOneByOne + kAtOnce,
              std::chrono::duration<double>(Clock::now() - began).count(),
              std::chrono::duration<double, std::milli>(longest).count());
  EXPECT_TRUE(game_->Running()) << game_->Stderr();
  EXPECT_EQ(x_.WindowsTitled("DxLib").size(), 1u);
  // The game screen's time text changes in every frame.
  const auto before = x_.Capture(window);
  x_.WaitForPresents(window, 2);
  EXPECT_FALSE(before == x_.Capture(window)) << "the game stands still";
}

// A launch of this user's brings the window back if it was minimised, and
// to the front with the focus (through the window manager, where there is
// one); another user's connection is refused and changes nothing; a launch
// on another display says where the game runs, and raises nothing.
TEST_F(Relaunch, ALaunchBringsTheWindowToTheFrontAndNoOtherChangesAnything) {
  enum class Away { Covered, Minimised };
  enum class From { ThisUsersGame, AnotherUser, AnotherDisplay };
  struct Case {
    const char* name;
    Away away;
    From from;
    bool broughtToTheFront;
  };
  const std::vector<Case> cases{
      {"covered, another user connects", Away::Covered, From::AnotherUser, false},
      {"covered, the game launched on another display", Away::Covered, From::AnotherDisplay, false},
      {"covered, the game launched again", Away::Covered, From::ThisUsersGame, true},
      {"minimised, the game launched again", Away::Minimised, From::ThisUsersGame, true},
  };
  const Window window = Start();
  ASSERT_NE(window, 0u);
  Observer observer(x_.name());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.from == From::AnotherUser && geteuid() != 0) {
      std::printf("skipped \"%s\": needs root to connect as another user\n", c.name);
      continue;
    }
    Window cover = 0;
    if (c.away == Away::Covered) {
      cover = observer.Cover(window);
      ASSERT_TRUE(observer.StackedAbove(cover, window));
    } else {
      x_.Unmap(window);
      ASSERT_TRUE(game_->WaitUntilAsleep(kEndLimit)) << "the minimised game did not wait";
    }
    observer.ActivationRequests(window);  // none before the launch counts

    if (c.from == From::AnotherUser) {
      const pid_t child = ConnectAsAnotherUser(runtime_.path(), 65534);  // nobody
      ASSERT_EQ(WaitForChild(child, kEndLimit), std::optional<int>(0))
          << "another user's connection was not refused";
      x_.WaitForPresents(window, 2);
    } else if (c.from == From::AnotherDisplay) {
      // The display is only named: the launch ends before it would open it.
      auto later = StartGame(MINIGAME_BINARY, x_, scope_, runtime_.path(), {{"DISPLAY", ":9999"}});
      EXPECT_EQ(later->WaitFor(kEndLimit), std::optional<int>(0)) << later->Stderr();
      EXPECT_EQ(later->Stderr(), "minigame: the game already runs on display " + x_.name() + "\n");
      // Whatever the game might have asked of the server comes before the
      // frames that follow.
      x_.WaitForPresents(window, 2);
    } else {
      auto later = Launch();
      ExpectEndsAtOnce(*later, c.name);
    }

    int requests = 0;
    const bool asked =
        WaitUntil([&] { return (requests += observer.ActivationRequests(window)) > 0; },
                  c.broughtToTheFront ? std::chrono::milliseconds(kEndLimit) : 0ms);
    EXPECT_EQ(asked, c.broughtToTheFront) << requests << " requests to activate the window";
    if (c.away == Away::Covered) {
      EXPECT_EQ(observer.StackedAbove(window, cover), c.broughtToTheFront);
    } else {
      EXPECT_EQ(x_.Attributes(window).map_state, IsViewable);
      x_.Focus(window);
      x_.WaitForPresents(window, 2);
    }
    EXPECT_TRUE(game_->Running()) << game_->Stderr();
  }
}

}  // namespace
