// Runs the SDL kit headless, on SDL's dummy video driver, with an instance
// lock of the test's own, and a private scratch directory.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <SDL.h>

#include <string>
#include <vector>

#include "platform/game_kit.h"
#include "platform/sdl/kit_internal.h"

class KitTest : public ::testing::Test {
 public:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    unsetenv("SDL_RENDER_DRIVER");
    unsetenv("SDL_FRAMEBUFFER_ACCELERATION");
    char pattern[] = "/tmp/minigame-kit-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    scratchDir_ = pattern;
    kit::SetInstanceLockName(LockName());
  }

  static std::string LockName() { return "minigame-kit-test-" + std::to_string(getpid()); }

  void TearDown() override {
    DxLib_End();
    rmdir(scratchDir_.c_str());
  }

  void Start() {
    ASSERT_EQ(ChangeWindowMode(TRUE), 0);
    ASSERT_EQ(DxLib_Init(), 0);
  }

  // The back buffer as 0xRRGGBB values, row by row, with the text drawn so
  // far.
  static std::vector<Uint32> Pixels() {
    EXPECT_TRUE(kit::FlushText());
    std::vector<Uint32> pixels(640 * 480);
    EXPECT_EQ(SDL_RenderReadPixels(kit::Renderer(), nullptr, SDL_PIXELFORMAT_ARGB8888,
                                   pixels.data(), 640 * 4),
              0)
        << SDL_GetError();
    for (Uint32& pixel : pixels) {
      pixel &= 0xFFFFFF;
    }
    return pixels;
  }

  std::string scratchDir_;
};
