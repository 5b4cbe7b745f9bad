// Runs the SDL kit headless, on SDL's dummy video driver, with an instance
// lock of the test's own.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <SDL.h>

#include <string>
#include <vector>

#include "platform/core/driver.h"
#include "platform/core/host.h"
#include "platform/game_kit.h"
#include "platform/sdl/sdl_driver.h"

class KitTest : public ::testing::Test {
 public:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    unsetenv("SDL_RENDER_DRIVER");
    unsetenv("SDL_FRAMEBUFFER_ACCELERATION");
    kit::SetInstanceLockName(LockName());
  }

  static std::string LockName() { return "minigame-kit-test-" + std::to_string(getpid()); }

  void TearDown() override { DxLib_End(); }

  void Start() {
    ASSERT_EQ(ChangeWindowMode(TRUE), 0);
    ASSERT_EQ(DxLib_Init(), 0);
  }

  // The back buffer as 0xRRGGBB values, row by row, as drawn so far.
  static std::vector<Uint32> Pixels() {
    const kit::Picture picture = kit::BackBufferSoFar();
    const kit::PixelLayout& layout = picture.layout;
    std::vector<Uint32> pixels;
    pixels.reserve(static_cast<std::size_t>(kScreenWidthPx) * kScreenHeightPx);
    for (int y = 0; y < kScreenHeightPx; ++y) {
      for (int x = 0; x < kScreenWidthPx; ++x) {
        const Uint32 pixel = picture.Row(y)[x];
        pixels.push_back((pixel >> layout.redShift & 0xFF) << 16 |
                         (pixel >> layout.greenShift & 0xFF) << 8 |
                         (pixel >> layout.blueShift & 0xFF));
      }
    }
    return pixels;
  }

  // Sets one pixel of the back buffer, as a drawing the kit has no call for.
  static void Plot(int x, int y, Uint8 red, Uint8 green, Uint8 blue) {
    const kit::Picture picture = kit::BackBufferToDrawIn();
    picture.Row(y)[x] = picture.layout.Pixel(red, green, blue);
  }
};
