// What a player far away waits for: the game on the far side of a real
// OpenSSH's X11 forwarding (Debian's sshd and ssh -X, on 127.0.0.1 in a
// network namespace of its own), its pictures reaching the player's Xvfb
// across a link held to a rate (minigame-bench-relay as ssh's
// ProxyCommand; the player's keys go the other way unheld). It is judged
// from the player's side only, on the pixels the player's X server holds,
// so that any build of the game is measured alike, however it draws.
//
//   minigame-bench-ssh BYTES_PER_SECOND [SECONDS] [SSH_OPTION...]
//
// The game is MINIGAME_BENCH_BINARY, or the one built beside this. It
// prints one line of figures:
//   menu_bytes        bytes across the link from the start until the menu
//                     stands whole (as at start in a local window)
//   start_menu_ms     from starting ssh until then
//   enter_game_ms     from Enter on the menu until the game screen stands
//                     whole (its still parts drawn, nothing of the menu left)
//   game_bytes_per_s  bytes a second across the link on the game screen,
//   game_fps          and its frames a second shown, over SECONDS (10 unless
//                     given), from two seconds after it stood whole
//   esc_menu_ms       from Esc until the menu stands whole again
//   status            the game's exit status after the window is closed
// A wait that never ends within two minutes is a failure: the line names it
// and the program ends with status 1.
#include <X11/keysym.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "process.h"
#include "ssh_session.h"
#include "x_session.h"

namespace {

using namespace e2e;
using Clock = std::chrono::steady_clock;

// Whatever the link and the build, a picture comes long before this.
constexpr auto kLimit = 120s;
constexpr auto kLead = 2s;  // on the game screen before its span
constexpr auto kSpanLook = 100ms;

// The bytes the relay had held so far at the moment given (its counts
// file's lines: at_ns=… total=…, CLOCK_MONOTONIC as steady_clock reads it).
long long BytesBy(const std::string& countsFile, Clock::time_point moment) {
  const long long momentNs =
      std::chrono::duration_cast<std::chrono::nanoseconds>(moment.time_since_epoch()).count();
  std::ifstream counts(countsFile);
  std::string line;
  long long total = 0;
  while (std::getline(counts, line)) {
    long long atNs = 0;
    long long bytes = 0;
    if (std::sscanf(line.c_str(), "at_ns=%lld total=%lld", &atNs, &bytes) == 2 &&
        atNs <= momentNs) {
      total = bytes;
    }
  }
  return total;
}

double MsBetween(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

// Looks at the window until shown holds; the moment it was seen to, or
// nothing when it never did within the limit.
std::optional<Clock::time_point> WhenShown(
    XServer& x, Window window, const std::function<bool(const std::vector<Rgb>&)>& shown) {
  if (!shown(x.CaptureWhen(window, shown, kLimit))) {
    return std::nullopt;
  }
  return Clock::now();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || std::atol(argv[1]) < 0) {
    std::fprintf(stderr, "usage: minigame-bench-ssh BYTES_PER_SECOND [SECONDS] [SSH_OPTION...]\n");
    return 2;
  }
  const long bytesPerSecond = std::atol(argv[1]);
  const int seconds = argc > 2 ? std::atoi(argv[2]) : 10;
  std::vector<std::string> options{"-X"};
  for (int i = 3; i < argc; ++i) {
    options.emplace_back(argv[i]);
  }
  const char* chosen = std::getenv("MINIGAME_BENCH_BINARY");
  const std::string game = chosen != nullptr && *chosen != '\0' ? chosen : MINIGAME_BINARY;
  std::setvbuf(stdout, nullptr, _IOLBF, 0);

  try {
    NetworkScope scope;
    XServer x;
    PrivateDirectory dir;
    const std::string runtime = dir.path() + "/runtime";
    const std::string counts = dir.path() + "/counts";
    std::filesystem::create_directory(runtime);
    std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
    const std::vector<Rgb> local = LocalMenu(x, scope, runtime, game);
    const auto menu = [&](const std::vector<Rgb>& pixels) { return pixels == local; };
    SshServer sshd(scope, dir.path());
    std::vector<std::string> link = HeldLink(MINIGAME_RELAY, bytesPerSecond, counts);
    link.insert(link.end(), options.begin(), options.end());

    const Clock::time_point start = Clock::now();
    GameOverSsh started = StartGameOverSsh(
        sshd, link, game, {{"XDG_RUNTIME_DIR", runtime}, {"SDL_VIDEODRIVER", "x11"}}, x, scope,
        dir.path(), kLimit);
    const std::optional<Window> window = x.WaitForMappedWindow("DxLib", started.game, kLimit);
    if (!window) {
      throw std::runtime_error("no window; ssh said: " + started.ssh->Stderr());
    }
    x.Focus(*window);
    const auto failed = [&](const char* what) {
      std::printf("failed: %s\n", what);
      std::fprintf(stderr, "ssh said: %s\n", started.ssh->Stderr().c_str());
      return 1;
    };

    const auto menuAtStart = WhenShown(x, *window, menu);
    if (!menuAtStart) {
      return failed("the menu never stood whole at start");
    }
    const auto enter = Clock::now();
    x.Press(XK_Return);
    const auto gameWhole = WhenShown(x, *window, GameScreenStandsWhole);
    if (!gameWhole) {
      return failed("the game screen never stood whole after Enter");
    }

    std::this_thread::sleep_for(kLead);
    const auto spanStart = Clock::now();
    const std::size_t framesBefore = x.GameScreenFrames(*window).size();
    while (Clock::now() - spanStart < std::chrono::seconds(seconds)) {
      std::this_thread::sleep_for(kSpanLook);
      x.GameScreenFrames(*window);  // reads the frames' events as they come
    }
    const auto spanEnd = Clock::now();
    const std::size_t frames = x.GameScreenFrames(*window).size() - framesBefore;
    const double spanSeconds = MsBetween(spanStart, spanEnd) / 1000;
    const double spanBytes =
        static_cast<double>(BytesBy(counts, spanEnd) - BytesBy(counts, spanStart));

    const auto esc = Clock::now();
    x.Press(XK_Escape);
    const auto menuAgain = WhenShown(x, *window, menu);
    if (!menuAgain) {
      return failed("the menu never stood whole after Esc");
    }
    x.RequestClose(*window);
    const std::optional<int> status = started.ssh->WaitFor(kLimit);

    std::printf(
        "menu_bytes=%lld start_menu_ms=%.0f enter_game_ms=%.0f game_bytes_per_s=%.0f "
        "game_fps=%.2f esc_menu_ms=%.0f status=%d\n",
        BytesBy(counts, *menuAtStart), MsBetween(start, *menuAtStart), MsBetween(enter, *gameWhole),
        spanBytes / spanSeconds, static_cast<double>(frames) / spanSeconds,
        MsBetween(esc, *menuAgain), status.value_or(-1));
    return status == std::optional<int>(0) ? 0 : 1;
  } catch (const std::exception& error) {
    std::printf("failed: %s\n", error.what());
    return 1;
  }
}
