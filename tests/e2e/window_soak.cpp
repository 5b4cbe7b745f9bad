// A long run of the real program in a real window: random keys for as long
// as asked (an hour unless told), through the menu, the tutorial page, many
// games played to game over and many left with Esc. It prints the game's
// resident memory, open files and threads at the start and at the end, and
// fails if any of them grew (memory by more than a page), if the game ended
// early or if closing its window did not end it with status 0.
//
//   window_soak [SECONDS] [SEED]
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <dirent.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <thread>

#include "x_session.h"

namespace {

using namespace e2e;
using Clock = std::chrono::steady_clock;

constexpr auto kStartLimit = 10s;
constexpr auto kEndLimit = 5s;
// A game after Esc lasts 3600 frames; a round held longer than a minute
// ends in game over.
constexpr int kLongestRoundFrames = 75 * 60;
constexpr auto kFrame = std::chrono::microseconds(16667);  // 1/60 s

struct Figures {
  long residentKb = 0;
  int openFiles = 0;
  int threads = 0;
};

long StatusField(pid_t pid, const std::string& name) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind(name + ":", 0) == 0) {
      return std::strtol(line.c_str() + name.size() + 1, nullptr, 10);
    }
  }
  return -1;
}

int OpenFiles(pid_t pid) {
  DIR* fds = opendir(("/proc/" + std::to_string(pid) + "/fd").c_str());
  if (fds == nullptr) {
    return -1;
  }
  int count = 0;
  while (const dirent* entry = readdir(fds)) {
    count += entry->d_name[0] != '.' ? 1 : 0;
  }
  closedir(fds);
  return count;
}

Figures Measure(pid_t pid) {
  return {StatusField(pid, "VmRSS"), OpenFiles(pid), static_cast<int>(StatusField(pid, "Threads"))};
}

void Print(const char* when, double seconds, const Figures& f) {
  std::printf("%-6s %7.0f s: %6ld kB resident, %3d open files, %2d threads\n", when, seconds,
              f.residentKb, f.openFiles, f.threads);
  std::fflush(stdout);
}

// The player: keys pressed and held for spans of frames' time, as a player
// holds them. (Counted in time, not in the window's frames: a screen that
// stands still sends none.)
class Player {
 public:
  Player(XServer& x, Window window, unsigned seed) : x_(x), window_(window), random_(seed) {}

  void Hold(KeySym key, int frames) {
    const KeyCode code = XKeysymToKeycode(x_.display(), key);
    XTestFakeKeyEvent(x_.display(), code, True, CurrentTime);
    Wait(frames);
    XTestFakeKeyEvent(x_.display(), code, False, CurrentTime);
    Wait(2);
  }

  // Lets the frames' time pass, and notices a window that went away.
  void Wait(int frames) {
    XSync(x_.display(), False);
    std::this_thread::sleep_for(kFrame * frames);
    x_.Presents(window_);
  }

  void Tap(KeySym key) { Hold(key, 2); }

  // On the menu with the cursor on the game: now and then the tutorial page
  // first, then a round of the game of up to a minute and a quarter, then
  // Esc back to the menu.
  void Round() {
    if (Chance(4)) {
      Tap(XK_Down);
      Tap(XK_Return);
      Wait(Between(10, 120));
      Tap(XK_Escape);
      Tap(XK_Up);
    }
    Tap(XK_Return);
    const int frames = Between(60, kLongestRoundFrames);
    for (int played = 0; played < frames;) {
      static constexpr KeySym kKeys[] = {XK_Left, XK_Right, XK_Left,   XK_Right, XK_Up,
                                         XK_Down, XK_space, XK_Return, XK_a};
      const int held = Between(1, 40);
      Hold(kKeys[Between(0, static_cast<int>(std::size(kKeys)) - 1)], held);
      const int rest = Between(0, 20);
      Wait(rest);
      played += held + 2 + rest;
    }
    Tap(XK_Escape);
  }

 private:
  int Between(int least, int most) { return std::uniform_int_distribution(least, most)(random_); }
  bool Chance(int oneIn) { return Between(1, oneIn) == 1; }

  XServer& x_;
  Window window_;
  std::mt19937 random_;
};

int Soak(double seconds, unsigned seed) {
  NetworkScope scope;
  XServer x;
  const std::string runtime = MakePrivateDirectory();
  auto game = StartGame(MINIGAME_BINARY, x, scope, runtime);
  const auto window = x.WaitForWindow("DxLib", game->pid(), kStartLimit);
  if (!window) {
    std::fprintf(stderr, "window_soak: no window; the game said: %s\n", game->Stderr().c_str());
    return 1;
  }
  x.Focus(*window);
  Player player(x, *window, seed);
  const auto began = Clock::now();
  const auto elapsed = [&] { return std::chrono::duration<double>(Clock::now() - began).count(); };
  // Every screen once before the first figures: what the game keeps for
  // the whole run is made by then.
  player.Tap(XK_Down);
  player.Tap(XK_Return);
  player.Tap(XK_Escape);
  player.Tap(XK_Up);
  player.Tap(XK_Return);
  player.Hold(XK_Right, 30);
  player.Tap(XK_Escape);
  const Figures start = Measure(game->pid());
  Print("start", elapsed(), start);
  int rounds = 0;
  const auto end = began + std::chrono::duration<double>(seconds);
  auto lastPrint = Clock::now();
  while (Clock::now() < end && game->Running()) {
    player.Round();
    ++rounds;
    if (Clock::now() - lastPrint >= 5min) {
      Print("after", elapsed(), Measure(game->pid()));
      lastPrint = Clock::now();
    }
  }
  if (!game->Running()) {
    std::fprintf(stderr, "window_soak: the game ended after %d rounds: %s\n", rounds,
                 game->Stderr().c_str());
    return 1;
  }
  const Figures last = Measure(game->pid());
  Print("end", elapsed(), last);
  x.RequestClose(*window);
  const std::optional<int> status = game->WaitFor(kEndLimit);
  std::printf("%d rounds; closed, the game ended with status %s\n", rounds,
              status ? std::to_string(*status).c_str() : "none (still running)");
  [[maybe_unused]] const int removed = std::system(("rm -rf '" + runtime + "'").c_str());

  const long pageKb = sysconf(_SC_PAGESIZE) / 1024;
  int failures = 0;
  if (last.residentKb - start.residentKb > pageKb) {
    std::fprintf(stderr, "window_soak: resident memory grew by %ld kB\n",
                 last.residentKb - start.residentKb);
    ++failures;
  }
  if (last.openFiles > start.openFiles || last.threads > start.threads) {
    std::fprintf(stderr, "window_soak: open files or threads grew\n");
    ++failures;
  }
  if (status != std::optional<int>(0)) {
    ++failures;
  }
  return failures == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::strtod(argv[1], nullptr) : 3600;
  const unsigned seed =
      argc > 2 ? static_cast<unsigned>(std::strtoul(argv[2], nullptr, 10)) : std::random_device{}();
  std::printf("soaking for %.0f s, keys from seed %u\n", seconds, seed);
  try {
    return Soak(seconds, seed);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "window_soak: %s\n", error.what());
    return 1;
  }
}
