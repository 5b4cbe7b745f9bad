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
// GoogleTest before Xlib, whose macros (None, Bool) would break it.
#include <gtest/gtest.h>
// clang-format off
#include <X11/Xlib.h>
#include <X11/keysym.h>
// clang-format on
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "regions.h"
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
// How often a test looks at the window or a file while it waits.
constexpr auto kLookInterval = 5ms;

// Debian's sshd, which is not on an ordinary user's PATH.
constexpr const char* kSshd = "/usr/sbin/sshd";
// Where sshd run as root separates its privileges: made by the service at
// boot, so missing where the service never ran.
constexpr const char* kPrivilegeSeparationDir = "/run/sshd";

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

const std::vector<Region> kMenu{
    {"the title", 55, 120, 600, 154, kYellow},
    {"the hint", 200, 170, 430, 190, kWhite},
    {"ゲーム", 380, 300, 440, 320, kRed},
    {"チュートリアル", 380, 330, 510, 350, kBlue},
    {"⇒ beside ゲーム", 350, 300, 370, 320, kGreen},
    {"the credit", 545, 450, 640, 470, kSalmon},
};
// What the game screen draws in white that stands still: the HUD's text
// changes, but never leaves its place.
const std::vector<Region> kGameScreen{
    {"the white star at (320, 448)", 320, 448, 352, 480, kWhite},
    {"the score", 0, 0, 80, 18, kWhite},
    {"the time", 0, 20, 170, 38, kWhite},
    {"a bottom mark at (30, 465)", 30, 465, 42, 480, kWhite, 8},
    {"a left mark at (15, 35)", 15, 35, 27, 53, kWhite, 8},
    {"a right mark at (620, 3)", 620, 3, 632, 21, kWhite, 8},
};
const Region kTime = kGameScreen[2];
// The rows of the game screen where white may come and go: the HUD, whose
// time changes every frame, and the points shown beside the star for one
// frame after a catch. Nothing else there is ever white but what stands
// still: the symbols are red, green and blue.
constexpr int kHudBottom = 40;
constexpr int kPointsTop = 410;
constexpr int kPointsBottom = 440;

// The game screen's frames counted, and the least rate they must come at:
// load takes frames away, so the bound is loose (the window tests hold the
// rate from above).
constexpr int kFramesCounted = 90;
constexpr double kLeastFramesPerSecond = 60 * 2 / 3.0;

bool Shows(const std::vector<Rgb>& pixels, const std::vector<Region>& regions) {
  return std::all_of(regions.begin(), regions.end(),
                     [&](const Region& r) { return Drawn(pixels, r); });
}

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

std::string ReadFile(const std::string& path) {
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

void WriteFile(const std::string& path, const std::string& text) {
  std::ofstream file(path);
  file << text;
  if (!file.flush()) {
    throw std::runtime_error("cannot write " + path);
  }
}

// A file's text, a line each.
std::string Lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) {
    text += line + "\n";
  }
  return text;
}

// Runs a tool to its end; throws unless it ends with status 0.
void Run(const std::vector<std::string>& argv) {
  Process tool(Launch{argv});
  const std::optional<int> status = tool.WaitFor(kStartLimit);
  if (status != std::optional<int>(0)) {
    throw std::runtime_error(argv[0] + " failed: " + tool.Stderr());
  }
}

// A word for the far side's shell, taken as it is.
std::string Quoted(const std::string& word) {
  std::string quoted = "'";
  for (const char c : word) {
    quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  }
  return quoted + "'";
}

std::string UserName() {
  const passwd* user = getpwuid(geteuid());
  if (user == nullptr) {
    throw std::runtime_error("this user has no name");
  }
  return user->pw_name;
}

// An OpenSSH server of the test's own on 127.0.0.1 in the lock scope, with
// X11 forwarding, and the client's settings to reach it; a key for each made
// for the run. Run by the current user, it lets in that user alone. Its
// files and those of its client are in the given directory, and nothing of
// the user's own (~/.ssh, ~/.Xauthority, an agent) is read or written.
class SshServer {
 public:
  SshServer(const LockScope& scope, const std::string& dir) : dir_(dir) {
    Run({"ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-C", "", "-f", dir + "/host_key"});
    Run({"ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-C", "", "-f", dir + "/user_key"});
    const std::string port = std::to_string(scope.FreeLoopbackPort());
    WriteFile(dir + "/authorized_keys", ReadFile(dir + "/user_key.pub"));
    // No PAM, whose session needs root; the files' modes are not checked,
    // since their directories lie in /tmp. The far side's xauth writes the
    // forwarded display's cookie to a file of the test's.
    WriteFile(dir + "/sshd_config", Lines({
                                        "ListenAddress 127.0.0.1:" + port,
                                        "HostKey " + dir + "/host_key",
                                        "AuthorizedKeysFile " + dir + "/authorized_keys",
                                        "PidFile none",
                                        "UsePAM no",
                                        "StrictModes no",
                                        "PasswordAuthentication no",
                                        "KbdInteractiveAuthentication no",
                                        "PermitUserRC no",
                                        "X11Forwarding yes",
                                        "SetEnv XAUTHORITY=" + dir + "/far_xauthority",
                                    }));
    WriteFile(dir + "/known_hosts", "[127.0.0.1]:" + port + " " + ReadFile(dir + "/host_key.pub"));
    WriteFile(dir + "/ssh_config", Lines({
                                       "Host game",
                                       "HostName 127.0.0.1",
                                       "Port " + port,
                                       "User " + UserName(),
                                       "IdentityFile " + dir + "/user_key",
                                       "IdentitiesOnly yes",
                                       "IdentityAgent none",
                                       "UserKnownHostsFile " + dir + "/known_hosts",
                                       "GlobalKnownHostsFile /dev/null",
                                       "StrictHostKeyChecking yes",
                                       "BatchMode yes",
                                       "ControlPath none",
                                       "LogLevel ERROR",
                                   }));
    if (access(kSshd, X_OK) != 0) {
      throw std::runtime_error(std::string("no ") + kSshd + ": install openssh-server");
    }
    if (geteuid() == 0 && mkdir(kPrivilegeSeparationDir, 0755) != 0 && errno != EEXIST) {
      throw std::runtime_error(std::string("cannot make ") + kPrivilegeSeparationDir + ": " +
                               std::strerror(errno));
    }
    sshd_ = std::make_unique<Process>(
        Launch{{kSshd, "-D", "-e", "-f", dir + "/sshd_config"}, {}, -1, {}, &scope});
    const std::string listening = "Server listening on 127.0.0.1 port " + port + ".";
    const auto end = Clock::now() + kStartLimit;
    while (sshd_->Stderr().find(listening) == std::string::npos) {
      if (!sshd_->Running() || Clock::now() >= end) {
        throw std::runtime_error("sshd did not listen: " + sshd_->Stderr());
      }
      std::this_thread::sleep_for(kLookInterval);
    }
  }

  // The client's command line that runs command on the far side, with the
  // given options for the forwarding.
  std::vector<std::string> Client(const std::vector<std::string>& options,
                                  const std::string& command) const {
    std::vector<std::string> argv{"ssh", "-F", dir_ + "/ssh_config"};
    argv.insert(argv.end(), options.begin(), options.end());
    argv.insert(argv.end(), {"game", command});
    return argv;
  }

  std::string Log() const { return sshd_->Stderr(); }

 private:
  std::string dir_;
  std::unique_ptr<Process> sshd_;
};

class RealWindowAcross : public ::testing::TestWithParam<Route> {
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
  std::vector<Rgb> LocalMenu() {
    auto local = StartGame(MINIGAME_BINARY, x_, scope_, runtime_);
    const auto window = x_.WaitForWindow("DxLib", local->pid(), kStartLimit);
    if (!window) {
      throw std::runtime_error("no local window; the game said: " + local->Stderr());
    }
    // The menu stands still: two looks alike show no frame under way.
    std::vector<Rgb> last;
    std::vector<Rgb> menu = x_.CaptureWhen(*window, [&](const std::vector<Rgb>& pixels) {
      const bool steady = pixels == last;
      last = pixels;
      return steady && Shows(pixels, kMenu);
    });
    x_.RequestClose(*window);
    if (local->WaitFor(kEndLimit) != std::optional<int>(0)) {
      throw std::runtime_error("the local game did not end: " + local->Stderr());
    }
    return menu;
  }

  // Starts the game by the route, and waits for its window to be mapped,
  // whatever it shows; the window then has the keyboard.
  Window Start() {
    const pid_t pid = GetParam().way == Way::Ssh ? StartOverSsh() : StartHere();
    if (pid < 0) {
      return 0;
    }
    const auto window = x_.WaitForMappedWindow("DxLib", pid, kStartLimit);
    if (!window) {
      ADD_FAILURE() << "no window; the game said: " << game_->Stderr();
      return 0;
    }
    x_.Focus(*window);
    return *window;
  }

  // What the game's environment must hold wherever it runs.
  std::map<std::string, std::string> GameEnvironment() const {
    return {{"XDG_RUNTIME_DIR", runtime_}, {"SDL_VIDEODRIVER", "x11"}};
  }

  // The game's process id on the far side, or -1 when it did not start.
  pid_t StartOverSsh() {
    sshd_ = std::make_unique<SshServer>(scope_, dir_);
    // The far side's session has sshd's environment, not the test's: what
    // the game needs is said on its command line, the sanitizers' settings
    // with it.
    std::map<std::string, std::string> env = GameEnvironment();
    for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
      if (const char* value = std::getenv(name)) {
        env.emplace(name, value);
      }
    }
    const std::string pidFile = dir_ + "/game_pid";
    std::string command = "echo $$ > " + Quoted(pidFile) + " && exec env";
    for (const auto& [name, value] : env) {
      command += " " + Quoted(name + "=" + value);
    }
    command += " " + Quoted(MINIGAME_BINARY);
    // The client reaches the X server through its socket file; it has no
    // cookie to give, nor does the server ask for one.
    game_ = std::make_unique<Process>(
        Launch{sshd_->Client(GetParam().sshOptions, command),
               {{"DISPLAY", x_.name()}, {"XAUTHORITY", dir_ + "/xauthority"}},
               -1,
               {},
               &scope_});
    const auto end = Clock::now() + kStartLimit;
    std::string written;
    while ((written = ReadFile(pidFile)).empty() || written.back() != '\n') {
      if (!game_->Running() || Clock::now() >= end) {
        ADD_FAILURE() << "the far side did not start the game; ssh said: " << game_->Stderr()
                      << "\nsshd said: " << sshd_->Log();
        return -1;
      }
      std::this_thread::sleep_for(kLookInterval);
    }
    return std::stoi(written);
  }

  // The game's process id, or -1 when it did not start.
  pid_t StartHere() {
    std::vector<std::string> argv{MINIGAME_BINARY};
    if (GetParam().way == Way::IpcNamespaceOfItsOwn) {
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

  LockScope scope_;
  XServer x_;
  std::string dir_;
  std::string runtime_;
  std::unique_ptr<SshServer> sshd_;
  // ssh, or the game itself.
  std::unique_ptr<Process> game_;
};

TEST_P(RealWindowAcross, TheMenuShowsWholeAtStartAndAfterACoverAsInALocalWindow) {
  const std::vector<Rgb> local = LocalMenu();
  ASSERT_TRUE(Shows(local, kMenu)) << "the local window showed no menu";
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
  const double seconds = ((frames.back() - frames[from]) & 0xFFFFFFFFul) / 1000.0;
  EXPECT_GE((frames.size() - from - 1) / seconds, kLeastFramesPerSecond)
      << frames.size() - from << " frames in " << seconds << " s";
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

}  // namespace
