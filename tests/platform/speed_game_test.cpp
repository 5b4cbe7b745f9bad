// The game at half speed plays frame for frame as at full speed: through
// WinMain on the real kit, paced, in a real window on an X server of the
// test's own, the same keys at the same frames give the same picture at
// every frame. Only the frames come more slowly.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "game/state.h"
#include "platform/core/driver.h"
#include "platform/game_kit.h"
#include "shared/loop_state.h"
#include "xvfb_server.h"

namespace {

constexpr unsigned kSeed = 3;
// Early: the menu stands still, and waits for events that held keys never
// send, up to a second a frame.
constexpr int kEnterFrame = 1;
constexpr int kRightFromFrame = 20;
constexpr int kRightUntilFrame = 70;
constexpr int kLastFrame = 150;

std::vector<int> KeysAt(int frame) {
  if (frame == kEnterFrame) {
    return {kScanReturn};
  }
  if (frame >= kRightFromFrame && frame < kRightUntilFrame) {
    return {kScanRight};
  }
  return {};
}

// The kit's picture as each frame was shown, by frame, and how long the
// frames took.
struct Played {
  std::vector<std::vector<std::uint32_t>> pictures;
  double seconds = 0;
};

Played Play(const char* speedPercent) {
  screen = Screen::Menu;
  game = GameState{};
  KeyHoldFrames = {};
  EXPECT_TRUE(kit::SetSpeed(speedPercent));
  Played played;
  kit::SetFrameHooks({
      .beforeEvents = kit::PlayKeys(kLastFrame, KeysAt),
      .beforePresent = nullptr,
      .afterPresent =
          [&played](int frame) {
            if (frame < 0 || frame > kLastFrame) {  // -1: shown before the first frame began
              return;
            }
            const kit::Picture picture = kit::BackBufferSoFar();
            std::vector<std::uint32_t> pixels;
            for (int y = 0; y < kScreenHeightPx; ++y) {
              pixels.insert(pixels.end(), picture.Row(y), picture.Row(y) + kScreenWidthPx);
            }
            played.pictures.resize(std::max<std::size_t>(played.pictures.size(), frame + 1));
            played.pictures[frame] = std::move(pixels);
          },
  });
  const auto began = std::chrono::steady_clock::now();
  WinMain(nullptr, nullptr, nullptr, 0);
  played.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
  kit::SetFrameHooks({});
  return played;
}

TEST(SpeedGame, AtHalfSpeedEveryFrameIsTheFullSpeedsInARealWindow) {
  const XvfbServer x;
  setenv("DISPLAY", x.display().c_str(), 1);
  setenv("SDL_VIDEODRIVER", "x11", 1);
  kit::SetInstanceLockName("minigame-speed-game-test-" + std::to_string(getpid()));
  kit::FixRandomSeed(kSeed);

  const Played full = Play("100");
  const Played half = Play("50");
  std::printf("%zu frames in %.2f s at full speed, in %.2f s at half\n", full.pictures.size(),
              full.seconds, half.seconds);
  ASSERT_EQ(full.pictures.size(), static_cast<std::size_t>(kLastFrame + 1));
  // The play did what it meant to: the star moved.
  EXPECT_NE(full.pictures[kRightFromFrame], full.pictures[kRightUntilFrame]);
  ASSERT_EQ(half.pictures.size(), full.pictures.size());
  for (std::size_t frame = 0; frame < full.pictures.size(); ++frame) {
    ASSERT_TRUE(half.pictures[frame] == full.pictures[frame]) << "frame " << frame;
  }
}

}  // namespace
