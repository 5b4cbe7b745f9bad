// The real program on the far side of a real OpenSSH's X11 forwarding, as a
// player on a thin client runs it: an sshd of the test's own on 127.0.0.1,
// the client on the test's Xvfb, and the game started by the server, where
// the display is the forwarded localhost:10. The X server takes a client
// whose program is named ssh for a forwarding from another machine, and
// refuses it every request of MIT-SHM but the version's while it still
// lists the extension; every picture must reach the window anyway, and
// whole: at start, after a cover, on every screen.
//
// Beside ssh, a game in an IPC namespace of its own, as in a sandbox: the
// server cannot find its shared memory, and refuses the attach with another
// error. And a game here whose program is named ssh, which the server
// refuses as it refuses ssh.
//
// Under an untrusted ssh -X the server offers neither RENDER, MIT-SHM nor
// RandR: the game shows from pixels and says nothing of them.
//
// And the game across ssh over a slow link, as far away as a thin client
// may be: every screen still comes whole, however long it takes. The ssh
// server and what stands whole are ssh_session.h's.
// GoogleTest before Xlib, whose macros (None, Bool) would break it.
#include <gtest/gtest.h>
// clang-format off
#include <X11/Xlib.h>
#include <X11/keysym.h>
// clang-format on
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <stdexcept>

#include "regions.h"
#include "ssh_session.h"
#include "x_session.h"

namespace {

using namespace e2e;
using Clock = std::chrono::steady_clock;

constexpr int kWidthPx = 640;
constexpr int kHeightPx = 480;

// How long sshd may take to listen, the keys to be made, the game to open
// its window through ssh, and a game to end once asked to.
constexpr auto kStartLimit = 10s;
constexpr auto kEndLimit = 5s;

// The slow link: 1 Mbit/s from the far side to the player. A whole picture
// of pixels (1.2 MB) takes 10 s across it, so each thing the player waits
// for is given far longer, whatever the way of drawing.
constexpr long kSlowLinkBytesPerSecond = 125000;
constexpr auto kSlowLinkLimit = 90s;
// The game screen's frames counted there, to see it move.
constexpr int kSlowLinkFramesCounted = 30;

// How the game is started, and so how its pictures reach the X server.
enum class Way {
  Ssh,
  // Here, in an IPC namespace of its own.
  IpcNamespaceOfItsOwn,
  // Here, its program named ssh: the X server takes it for a forwarding
  // and refuses it as it refuses ssh, with no ssh between them.
  NamedSsh,
};

struct Route {
  const char* name;
  Way way;
  std::vector<std::string> sshOptions{};  // for the forwarding
};

const Route kRoutes[] = {
    // Debian's ssh trusts the far side's clients unless told not to: its -X
    // is -Y.
    {"SshX", Way::Ssh, {"-X"}},
    {"SshY", Way::Ssh, {"-Y"}},
    // -X as OpenSSH itself has it: the SECURITY extension hides most
    // extensions from the far side's clients, MIT-SHM among them.
    {"SshXUntrusted", Way::Ssh, {"-X", "-o", "ForwardX11Trusted=no"}},
    {"IpcNamespaceOfItsOwn", Way::IpcNamespaceOfItsOwn},
    {"NamedSsh", Way::NamedSsh},
};

void PrintTo(const Route& route, std::ostream* out) {
  *out << route.name;
}

const Region kTime = kGameScreen[2];
// The rows of the game screen where white may come and go: the HUD, whose
// time changes every frame, and the points shown beside the star for one
// frame after a catch. Nothing else there is ever white but what stands
// still: the symbols are red, green and blue.
constexpr int kHudBottom = 40;
constexpr int kPointsTop = 410;
constexpr int kPointsBottom = 440;

// The game screen's frames counted, which must come within kFramesLimit:
// a moving game shows them in a second and a half; load only slows them.
constexpr int kFramesCounted = 90;

// Pixels in [x0, x1) x [y0, y1) that differ between two captures.
int Differing(const std::vector<Rgb>& a, const std::vector<Rgb>& b, int x0 = 0, int y0 = 0,
              int x1 = kWidthPx, int y1 = kHeightPx) {
  int count = 0;
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) {
      const std::size_t i = static_cast<std::size_t>(y) * kWidthPx + x;
      count += a[i] != b[i];
    }
  }
  return count;
}

// Pixels of the cover's white that the game's picture does not account
// for: white now where the picture before the cover was not, outside the
// rows where white comes and goes.
int CoverLeft(const std::vector<Rgb>& before, const std::vector<Rgb>& now) {
  int count = 0;
  for (int y = kHudBottom; y < kHeightPx; ++y) {
    if (y >= kPointsTop && y < kPointsBottom) {
      continue;
    }
    for (int x = 0; x < kWidthPx; ++x) {
      const std::size_t i = static_cast<std::size_t>(y) * kWidthPx + x;
      count += now[i] == kWhite && before[i] != kWhite;
    }
  }
  return count;
}

// The lines said on standard error but xauth's, which sshd runs on the far
// side to make its file of keys.
std::string NotXauths(const std::string& said) {
  std::string kept;
  std::size_t from = 0;
  while (from < said.size()) {
    const std::size_t end = std::min(said.find('\n', from), said.size());
    const std::string line = said.substr(from, end - from);
    if (line.rfind("/usr/bin/xauth:", 0) != 0) {
      kept += line + "\n";
    }
    from = end + 1;
  }
  return kept;
}

// The test's X server, the game's window on it started by a route, and a
// local game's menu to hold it against.
class GameWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = MakePrivateDirectory();
    runtime_ = dir_ + "/runtime";
    ASSERT_EQ(mkdir(runtime_.c_str(), 0700), 0);
  }
  void TearDown() override {
    game_.reset();
    sshd_.reset();
    ASSERT_EQ(std::system(("rm -rf '" + dir_ + "'").c_str()), 0);
  }

  // The menu as the game shows it at start in a window here, started as
  // usual; that game has ended when this returns.
  std::vector<Rgb> LocalMenu() { return e2e::LocalMenu(x_, scope_, runtime_, MINIGAME_BINARY); }

  // Starts the game by the route, ssh's connection through the link's
  // options if any, and waits for its window to be mapped, whatever it
  // shows; the window then has the keyboard.
  Window Start(const Route& route, const std::vector<std::string>& link = {},
               std::chrono::milliseconds limit = kStartLimit) {
    const pid_t pid = route.way == Way::Ssh ? StartOverSsh(route, link, limit) : StartHere(route);
    if (pid < 0) {
      return 0;
    }
    const auto window = x_.WaitForMappedWindow("DxLib", pid, limit);
    if (!window) {
      ADD_FAILURE() << "no window; the game said: " << game_->Stderr();
      return 0;
    }
    x_.Focus(*window);
    return *window;
  }

  // What the game's environment must hold wherever it runs: its own
  // language too, whatever the locale of either side (an empty variable
  // counts as unset).
  std::map<std::string, std::string> GameEnvironment() const {
    std::map<std::string, std::string> env{{"XDG_RUNTIME_DIR", runtime_},
                                           {"SDL_VIDEODRIVER", "x11"}};
    for (const char* locale : kLocaleVariables) {
      env.emplace(locale, "");
    }
    return env;
  }

  // The game's process id on the far side, or -1 when it did not start.
  pid_t StartOverSsh(const Route& route, std::vector<std::string> link,
                     std::chrono::milliseconds limit) {
    sshd_ = std::make_unique<SshServer>(scope_, dir_);
    link.insert(link.end(), route.sshOptions.begin(), route.sshOptions.end());
    try {
      GameOverSsh started = StartGameOverSsh(*sshd_, link, MINIGAME_BINARY, GameEnvironment(), x_,
                                             scope_, dir_, limit);
      game_ = std::move(started.ssh);
      return started.game;
    } catch (const std::runtime_error& error) {
      ADD_FAILURE() << error.what();
      return -1;
    }
  }

  // The game's process id, or -1 when it did not start.
  pid_t StartHere(const Route& route) {
    std::vector<std::string> argv{MINIGAME_BINARY};
    if (route.way == Way::IpcNamespaceOfItsOwn) {
      // unshare puts the game in the namespace and becomes it. Root makes
      // the namespace directly; any other user first makes a user
      // namespace in which it is itself.
      argv.insert(argv.begin(), {"unshare", "--ipc"});
      if (geteuid() != 0) {
        argv.insert(argv.begin() + 1, "--map-current-user");
      }
    } else {
      argv[0] = dir_ + "/ssh";
      if (symlink(MINIGAME_BINARY, argv[0].c_str()) != 0) {
        ADD_FAILURE() << "cannot link " << argv[0] << ": " << std::strerror(errno);
        return -1;
      }
    }
    std::map<std::string, std::string> env = GameEnvironment();
    env.emplace("DISPLAY", x_.name());
    game_ = std::make_unique<Process>(Launch{argv, env, -1, {}, &scope_});
    return game_->pid();
  }

  // Lays a white window over the game's, and takes it away once it shows.
  void CoverAndUncover(Window window) {
    const Window cover = x_.CreateWindowOver(window);
    ASSERT_TRUE(x_.ViewableWithin(cover)) << "the cover never showed";
    x_.Unmap(cover);
  }

  NetworkScope scope_;
  XServer x_;
  std::string dir_;
  std::string runtime_;
  std::unique_ptr<SshServer> sshd_;
  // ssh, or the game itself.
  std::unique_ptr<Process> game_;
};

class RealWindowAcross : public GameWindowTest, public ::testing::WithParamInterface<Route> {
 protected:
  Window Start() { return GameWindowTest::Start(GetParam()); }
};

TEST_P(RealWindowAcross, TheMenuShowsWholeAtStartAndAfterACoverAsInALocalWindow) {
  const std::vector<Rgb> local = LocalMenu();
  const Window window = Start();
  ASSERT_NE(window, 0u);
  const auto same = [&](const std::vector<Rgb>& pixels) { return pixels == local; };
  const std::vector<Rgb> menu = x_.CaptureWhen(window, same);
  EXPECT_EQ(Differing(menu, local), 0)
      << "pixels unlike the local window's at start; lit: "
      << kWidthPx * kHeightPx - CountNear(menu, 0, 0, kWidthPx, kHeightPx, Rgb{}, 0);

  CoverAndUncover(window);
  const std::vector<Rgb> uncovered = x_.CaptureWhen(window, same);
  EXPECT_EQ(Differing(uncovered, local), 0)
      << "pixels unlike the local window's after the cover; white: "
      << CountNear(uncovered, 0, 0, kWidthPx, kHeightPx, kWhite, 0);
  EXPECT_TRUE(game_->Running()) << game_->Stderr();
  // Nothing the player did not ask for: neither the game nor Xlib says a
  // word (sshd's xauth, making the far side's file, may).
  EXPECT_EQ(NotXauths(game_->Stderr()), "");
}

TEST_P(RealWindowAcross, TheGameScreenMovesAtSixtyFramesAndShowsWholeAfterACover) {
  const Window window = Start();
  ASSERT_NE(window, 0u);
  x_.Tap(window, XK_Return, 1);

  // Every frame of the game screen changes its time: counted by the
  // server's clock as they come, and seen to change.
  const std::vector<Rgb> first = x_.Capture(window);
  const std::size_t from = x_.GameScreenFrames(window).size();
  const auto end = Clock::now() + kFramesLimit;
  while (x_.GameScreenFrames(window).size() < from + kFramesCounted && Clock::now() < end) {
    x_.WaitForPresents(window, 1);
  }
  const std::vector<unsigned long> frames = x_.GameScreenFrames(window);
  ASSERT_GE(frames.size(), from + kFramesCounted) << "the game screen stood still";
  // How close to 60 a second they come is bench/ssh_link.sh's to measure.
  const double seconds = ((frames.back() - frames[from]) & 0xFFFFFFFFul) / 1000.0;
  std::printf("%zu frames in %.3f s, %.2f per second\n", frames.size() - from, seconds,
              (frames.size() - from - 1) / seconds);
  const std::vector<Rgb> before = x_.Capture(window);
  EXPECT_GT(Differing(first, before, kTime.x0, kTime.y0, kTime.x1, kTime.y1), 0)
      << "the time did not change";
  ExpectDrawn(before, kGameScreen);

  CoverAndUncover(window);
  const std::vector<Rgb> uncovered = x_.CaptureWhen(window, [&](const auto& pixels) {
    return CoverLeft(before, pixels) == 0 && Shows(pixels, kGameScreen);
  });
  EXPECT_EQ(CoverLeft(before, uncovered), 0) << "pixels of the cover left in the window";
  {
    SCOPED_TRACE("after the cover");
    ExpectDrawn(uncovered, kGameScreen);
  }
  EXPECT_TRUE(game_->Running()) << game_->Stderr();
}

// The game's status comes back as ssh's (and as unshare's, which becomes
// the game).
TEST_P(RealWindowAcross, ClosingTheWindowOnTheGameScreenEndsWithStatusZero) {
  const Window window = Start();
  ASSERT_NE(window, 0u);
  x_.Tap(window, XK_Return, 1);
  x_.WaitForPresents(window, 2);
  x_.RequestClose(window);
  EXPECT_EQ(game_->WaitFor(kEndLimit), std::optional<int>(0)) << game_->Stderr();
}

INSTANTIATE_TEST_SUITE_P(Routes, RealWindowAcross, ::testing::ValuesIn(kRoutes),
                         [](const ::testing::TestParamInfo<Route>& info) {
                           return info.param.name;
                         });

// The game across ssh -X where the far side's pictures reach the player at
// 1 Mbit/s (bench/relay.cpp as ssh's ProxyCommand holds that way to the
// rate, the other way not). Nothing here is timed: each step waits for what
// a player waits for, a screen that stands whole, within a deadline far
// longer than any picture takes; how long they take, bench/ssh_link.sh
// measures.
using RealWindowAcrossASlowLink = GameWindowTest;

TEST_F(RealWindowAcrossASlowLink, EveryScreenStandsWholeTheGameMovesAndACloseEndsWithStatusZero) {
  const std::vector<Rgb> local = LocalMenu();
  const Window window =
      Start(kRoutes[0], HeldLink(MINIGAME_RELAY, kSlowLinkBytesPerSecond), kSlowLinkLimit);
  ASSERT_NE(window, 0u);
  const auto menu = [&](const std::vector<Rgb>& pixels) { return pixels == local; };
  ASSERT_EQ(Differing(x_.CaptureWhen(window, menu, kSlowLinkLimit), local), 0)
      << "the menu never stood whole at start";

  x_.Press(XK_Return);
  ASSERT_TRUE(GameScreenStandsWhole(x_.CaptureWhen(window, GameScreenStandsWhole, kSlowLinkLimit)))
      << "the game screen never stood whole after Enter";
  const std::size_t from = x_.GameScreenFrames(window).size();
  const auto end = Clock::now() + kSlowLinkLimit;
  while (x_.GameScreenFrames(window).size() < from + kSlowLinkFramesCounted && Clock::now() < end) {
    x_.WaitForPresents(window, 1, kSlowLinkLimit);
  }
  EXPECT_GE(x_.GameScreenFrames(window).size(), from + kSlowLinkFramesCounted)
      << "the game screen stood still";

  x_.Press(XK_Escape);
  EXPECT_EQ(Differing(x_.CaptureWhen(window, menu, kSlowLinkLimit), local), 0)
      << "the menu never stood whole after Esc";
  x_.RequestClose(window);
  EXPECT_EQ(game_->WaitFor(kSlowLinkLimit), std::optional<int>(0)) << game_->Stderr();
}

}  // namespace
