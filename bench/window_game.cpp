// The real game with probes, for the window benchmarks: it enters the game
// screen, measures a span of seconds there, closes itself and prints one line
// of figures. Only the probes differ from the shipped program.
//
//   minigame-bench-window SECONDS
#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

#include "platform/core/driver.h"
#include "platform/game_kit.h"
#include "stats.h"

namespace {

constexpr int kEnterFrame = 30;
constexpr int kMeasureFromFrame = 90;  // a second into the game

}  // namespace

int main(int argc, char** argv) {
  const int seconds = argc > 1 ? std::atoi(argv[1]) : 10;
  const int lastFrame = kMeasureFromFrame + seconds * 60;
  double startupMs = -1;
  double cpuAtStart = 0;
  std::vector<std::int64_t> presents;
  presents.reserve(lastFrame + 1);
  kit::SetInstanceLockName("minigame-bench-window-" + std::to_string(getpid()));
  kit::SetFrameHooks({
      .beforeEvents =
          [&](int frame) {
            if (frame == kEnterFrame || frame == kEnterFrame + 1) {
              kit::PushKeyEvent(kScanReturn, frame == kEnterFrame);
            }
            if (frame == kMeasureFromFrame) {
              cpuAtStart = bench::CpuSeconds();
            }
            if (frame > lastFrame) {
              kit::RequestClose();
            }
          },
      .beforePresent = nullptr,
      .afterPresent =
          [&](int frame) {
            if (startupMs < 0) {
              startupMs = bench::MsSinceLaunch();
            }
            if (frame >= kMeasureFromFrame) {
              presents.push_back(bench::NowNs());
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
  return kit::ExitStatus();
}
