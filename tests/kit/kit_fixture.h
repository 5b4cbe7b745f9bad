// Runs the SDL kit headless, on SDL's dummy video driver, with its instance
// lock in a private directory of the test's own.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <SDL.h>

#include <string>
#include <vector>

#include "platform/kit.h"
#include "platform/sdl/kit_internal.h"

class KitTest : public ::testing::Test {
 public:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    char pattern[] = "/tmp/minigame-kit-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);  // made 0700, as a runtime directory is
    runtimeDir_ = pattern;
    setenv("XDG_RUNTIME_DIR", runtimeDir_.c_str(), 1);
  }

  void TearDown() override {
    DxLib_End();
    std::string lock = runtimeDir_ + "/minigame.lock";
    unlink(lock.c_str());
    rmdir(runtimeDir_.c_str());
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

  std::string runtimeDir_;
};
