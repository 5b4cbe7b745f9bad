// The OpenGL path shows the very picture the core drew: read back from the
// renderer just before each present, through SDL's offscreen driver (Mesa's
// OpenGL without a display), at the picture's size. This binary stands in
// for SDL's present (present_probe.h).
#include <vector>

#include "kit_fixture.h"
#include "present_probe.h"

namespace {

class OpenGlTest : public KitTest {
 protected:
  void StartOnOpenGl() {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_RENDER_DRIVER", "opengl", 1);
    Start();
    unsetenv("SDL_RENDER_DRIVER");
  }

  // The frame the next ScreenFlip shows, read back from the renderer.
  static std::vector<Uint32> Shown() {
    std::vector<Uint32> shown;
    present_probe::beforePresent = [&shown](const std::vector<Uint32>& frame) { shown = frame; };
    EXPECT_EQ(ScreenFlip(), 0);
    present_probe::beforePresent = nullptr;
    for (Uint32& pixel : shown) {
      pixel &= 0xFFFFFF;
    }
    return shown;
  }
};

TEST_F(OpenGlTest, TheOpenGlPathShowsThePictureAsItIsOnOpenGl) {
  StartOnOpenGl();
  ASSERT_NE(kit::sdl::Renderer(), nullptr);
  const char* const texts[] = {"☆サンプルミニゲーム(p*･ω･)p☆", "スコア:-30", "●■▼▲★"};
  int colour = 0;
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    ASSERT_EQ(ClearDrawScreen(), 0);
    ASSERT_EQ(SetFontSize(32), 0);
    ASSERT_EQ(DrawString(10, 200, text, GetColor(255, 40 * colour, 255 - 60 * colour)), 0);
    Plot(0, 0, 1, 2, 3);
    Plot(kScreenWidthPx - 1, kScreenHeightPx - 1, 255, 255, 255);
    ++colour;
    const std::vector<Uint32> picture = Pixels();
    const std::vector<Uint32> shown = Shown();
    ASSERT_EQ(shown.size(), picture.size()) << SDL_GetError();
    EXPECT_TRUE(shown == picture);
  }
}

// A reset of the renderer's device takes its textures with it: the game
// goes on with a new one, and the frame after shows the whole picture,
// not only what changed in it. A reset of the render targets only loses
// their pixels.
TEST_F(OpenGlTest, AfterADeviceResetTheNextFrameIsShownWholeOnANewTextureOnOpenGl) {
  StartOnOpenGl();
  ASSERT_NE(kit::sdl::PictureTexture(), nullptr);
  struct Case {
    SDL_EventType reset;
    bool newTexture;
  };
  for (const Case& c :
       {Case{SDL_RENDER_DEVICE_RESET, true}, Case{SDL_RENDER_TARGETS_RESET, false}}) {
    SCOPED_TRACE(c.reset);
    ASSERT_EQ(ClearDrawScreen(), 0);
    ASSERT_EQ(SetFontSize(32), 0);
    ASSERT_EQ(DrawString(10, 200, "スコア:10", GetColor(255, 255, 0)), 0);
    ASSERT_TRUE(Shown() == Pixels());
    SDL_Texture* before = kit::sdl::PictureTexture();
    SDL_Event event{};
    event.type = c.reset;
    ASSERT_EQ(SDL_PushEvent(&event), 1);
    ASSERT_EQ(ProcessMessage(), 0) << "the reset ended the game";
    EXPECT_EQ(kit::sdl::PictureTexture() != before, c.newTexture);
    // Only the dot changes: a frame that sent only that would leave the
    // rest of a new texture empty.
    Plot(0, 0, 255, 255, 255);
    const std::vector<Uint32> shown = Shown();
    ASSERT_EQ(shown.size(), Pixels().size()) << SDL_GetError();
    EXPECT_TRUE(shown == Pixels());
    EXPECT_EQ(ProcessMessage(), 0);
  }
}

}  // namespace
