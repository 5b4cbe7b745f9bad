// The real game with probes, for the window benchmarks: it opens a screen
// (the game screen unless told), measures a span of seconds there, closes
// itself and prints one line of figures. Only the probes differ from the
// shipped program. MINIGAME_BENCH_WHOLE=1 draws and sends every frame whole,
// as the kit did before it sent only what changed, for a measure of both
// side by side.
//
// On the menu it also moves the cursor twice a second and measures how
// long the change takes to be shown: from the key's event to the return of
// the present that carries it (SDL's X11 present waits for the server);
// "still" is the menu without keys, "gameover" the game once its time has
// run out (cut short to a frame by a probe). A key no screen reads is held
// until the span begins, so that the frames that open a screen come one
// after another and not once a screen that stands still wakes; on the menu
// with keys, and with MINIGAME_BENCH_AWAKE=1 on every screen, it is held
// throughout, so that no screen stands still and every frame runs, as
// before the kit slept on a still screen.
//
//   minigame-bench-window SECONDS [game|menu|still|tutorial|gameover]
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <unistd.h>

#include "game/state.h"
#include "platform/core/driver.h"
#include "platform/game_kit.h"
#include "stats.h"

namespace {

constexpr int kEnterFrame = 30;
constexpr int kMeasureFromFrame = 90;  // a second into the screen
constexpr int kKeyEveryFrames = 30;
constexpr int kKeyNoScreenReads = 0x1E;  // A

void Tap(int frame, int at, int scanCode) {
  if (frame == at || frame == at + 1) {
    kit::PushKeyEvent(scanCode, frame == at);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const int seconds = argc > 1 ? std::atoi(argv[1]) : 10;
  const std::string screen = argc > 2 ? argv[2] : "game";
  if (screen != "game" && screen != "menu" && screen != "still" && screen != "tutorial" &&
      screen != "gameover") {
    std::fprintf(stderr,
                 "usage: minigame-bench-window SECONDS [game|menu|still|tutorial|gameover]\n");
    return 2;
  }
  const char* whole = std::getenv("MINIGAME_BENCH_WHOLE");
  kit::SetDamageTracking(whole == nullptr || std::string(whole) != "1");
  const char* awakeFlag = std::getenv("MINIGAME_BENCH_AWAKE");
  const bool awake = awakeFlag != nullptr && std::string(awakeFlag) == "1";
  // The screen is up a few frames after the key that opens it.
  bench::Span span(kMeasureFromFrame, seconds, kEnterFrame + 5);
  bool measuring = false;
  double startupMs = -1;
  bool shownOnce = false;
  double cpuAtStart = 0;
  std::vector<std::int64_t> presents;
  presents.reserve(static_cast<std::size_t>(kMeasureFromFrame + seconds * 60 + 1));
  std::int64_t keyAt = 0;  // a key whose change is not shown yet
  std::vector<double> keyMs;
  kit::SetInstanceLockName("minigame-bench-window-" + std::to_string(getpid()));
  kit::SetFrameHooks({
      .beforeEvents =
          [&](int frame) {
            if (screen == "tutorial") {
              Tap(frame, kEnterFrame - 10, kScanDown);
            }
            const bool started = !measuring && span.Measures(frame);
            measuring = measuring || started;
            const bool movesCursor = screen == "menu" && measuring;
            // The menu's cursor keys come with frames: there it stays held.
            if (frame == 0 || (started && !awake && screen != "menu")) {
              kit::PushKeyEvent(kKeyNoScreenReads, frame == 0);
            }
            if (screen == "gameover" && frame == kEnterFrame + 2) {
              game.timeLeft = 1;
            }
            if (screen == "game" || screen == "tutorial" || screen == "gameover") {
              Tap(frame, kEnterFrame, kScanReturn);
            } else if (movesCursor && frame % kKeyEveryFrames == 0) {
              const bool down = frame / kKeyEveryFrames % 2 == 0;
              kit::PushKeyEvent(down ? kScanDown : kScanUp, true);
              keyAt = bench::NowNs();
            } else if (movesCursor && frame % kKeyEveryFrames == 2) {
              kit::PushKeyEvent(kScanDown, false);
              kit::PushKeyEvent(kScanUp, false);
            }
            if (started) {
              cpuAtStart = bench::CpuSeconds();
            }
            if (span.Over(frame)) {
              kit::RequestClose();
            }
          },
      .beforePresent = nullptr,
      .afterPresent =
          [&](int) {
            if (!shownOnce) {
              shownOnce = true;
              startupMs = bench::MsSinceLaunch();
            }
            if (measuring) {
              presents.push_back(bench::NowNs());
              if (keyAt != 0 && !kit::LastDamage().empty()) {
                keyMs.push_back(static_cast<double>(presents.back() - keyAt) / 1e6);
                keyAt = 0;
              }
            }
          },
  });
  WinMain(nullptr, nullptr, nullptr, 0);
  if (presents.size() < 2) {
    std::fprintf(stderr, "minigame-bench-window: the game did not run\n");
    return 1;
  }
  bench::WindowFigures f = bench::FiguresOf(presents, bench::CpuSeconds() - cpuAtStart);
  f.startupMs = startupMs;
  bench::Print(f);
  if (!keyMs.empty()) {
    std::printf("key_shown_p50_ms=%.1f key_shown_max_ms=%.1f keys=%zu\n",
                bench::Percentile(keyMs, 50), bench::Percentile(keyMs, 100), keyMs.size());
  }
  return kit::ExitStatus();
}
