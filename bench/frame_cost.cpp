// What one frame of each screen costs, headless and as fast as it goes: the
// real game on the SDL kit, driven by a key script through the menu, the
// tutorial page, a game with symbols falling and game over. Prints, per
// screen, the median and 90th percentile time of a frame (messages, clear,
// drawing, present) once the screen has been shown for a second, and the
// pixels of the picture a frame had sent on average (its damage).
//
//   minigame-bench-frames [FRAMES_PER_SCREEN]
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <unistd.h>

#include "platform/core/driver.h"
#include "platform/game_kit.h"
#include "stats.h"

namespace {

struct Segment {
  const char* screen;
  int first;  // the frame the screen is first shown
  int last;
  std::vector<double> us;
  double sentPx = 0;  // summed over the frames measured
};

constexpr int kSecondFrames = 60;

}  // namespace

int main(int argc, char** argv) {
  const int perScreen = argc > 1 ? std::atoi(argv[1]) : 3000;
  // The first game lasts 6150 frames; game over is measured after it.
  const int tutorialAt = perScreen;
  const int menuAgainAt = 2 * perScreen;
  const int gameAt = menuAgainAt + 2;
  const int gameOverAt = gameAt + 6150;
  std::vector<Segment> segments{
      {"menu", 0, tutorialAt - 1, {}},
      {"tutorial", tutorialAt + 1, menuAgainAt - 1, {}},
      {"game", gameAt, std::min(gameAt + perScreen, gameOverAt - 1), {}},
      {"game over", gameOverAt, gameOverAt + perScreen, {}},
  };
  const int lastFrame = segments.back().last;
  // Keys: Down and Enter for the tutorial, Esc, Up and Enter for the game,
  // and the star walking back and forth meanwhile.
  const auto keysAt = [&](int frame) {
    std::vector<int> keys;
    if (frame == tutorialAt)
      keys = {kScanDown};
    if (frame == tutorialAt + 1)
      keys = {kScanReturn};
    if (frame == menuAgainAt)
      keys = {kScanEscape};
    if (frame == menuAgainAt + 1)
      keys = {kScanUp};
    if (frame == gameAt)
      keys = {kScanReturn};
    if (frame > gameAt)
      keys = {(frame / 200) % 2 == 0 ? kScanLeft : kScanRight};
    return keys;
  };

  kit::SetPacing(false);
  kit::FixRandomSeed(1);
  kit::SetInstanceLockName("minigame-bench-frames-" + std::to_string(getpid()));
  std::int64_t frameStart = 0;
  kit::SetFrameHooks({
      .beforeEvents =
          [&, play = kit::PlayKeys(lastFrame, keysAt)](int frame) {
            play(frame);
            frameStart = bench::NowNs();
          },
      .beforePresent = nullptr,
      .afterPresent =
          [&](int frame) {
            const double us = (bench::NowNs() - frameStart) / 1e3;
            double sentPx = 0;
            for (const kit::PixelRect& rect : kit::LastDamage()) {
              sentPx += static_cast<double>(rect.right - rect.left) * (rect.bottom - rect.top);
            }
            for (Segment& s : segments) {
              if (frame > s.first + kSecondFrames && frame <= s.last) {
                s.us.push_back(us);
                s.sentPx += sentPx;
              }
            }
          },
  });
  WinMain(nullptr, nullptr, nullptr, 0);
  if (kit::ExitStatus() != 0) {
    return 1;
  }
  for (const Segment& s : segments) {
    std::printf("screen=\"%s\" median_us=%.1f p90_us=%.1f sent_px=%.0f\n", s.screen,
                bench::Percentile(s.us, 50), bench::Percentile(s.us, 90),
                s.us.empty() ? 0.0 : s.sentPx / static_cast<double>(s.us.size()));
  }
  return 0;
}
