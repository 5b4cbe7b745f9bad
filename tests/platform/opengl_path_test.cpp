// The OpenGL path shows the very picture the core drew: read back from the
// renderer just before each present, through SDL's offscreen driver (Mesa's
// OpenGL without a display), at the picture's size. This binary stands in
// for SDL's present (present_probe.h).
#include <vector>

#include "kit_fixture.h"
#include "present_probe.h"

namespace {

TEST_F(KitTest, TheOpenGlPathShowsThePictureAsItIsOnOpenGl) {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  setenv("SDL_RENDER_DRIVER", "opengl", 1);
  Start();
  unsetenv("SDL_RENDER_DRIVER");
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
    std::vector<Uint32> shown;
    present_probe::beforePresent = [&shown](const std::vector<Uint32>& frame) { shown = frame; };
    ASSERT_EQ(ScreenFlip(), 0);
    present_probe::beforePresent = nullptr;
    ASSERT_EQ(shown.size(), picture.size()) << SDL_GetError();
    int differing = 0;
    for (std::size_t i = 0; i < shown.size(); ++i) {
      differing += (shown[i] & 0xFFFFFF) != picture[i];
    }
    EXPECT_EQ(differing, 0);
  }
}

}  // namespace
