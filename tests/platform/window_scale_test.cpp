// The picture in a window of any size: scaled by the largest whole factor
// that fits, centred, every pixel of the picture a square block of the
// window's, on both drawing paths; and a resize costs no glyph or texture.
#include <algorithm>
#include <string>
#include <vector>

#include "kit_fixture.h"
#include "shared/characters.h"
#include "platform/sdl/glyph_cache.h"

namespace {

constexpr Uint32 kWhite = 0xFFFFFF;

struct ScaleCase {
  int askedWidthPx;
  int askedHeightPx;
  int factor;
  int leftPx;  // where the picture starts in the window
  int topPx;
};

const std::vector<ScaleCase> kScaleCases{
    {640, 480, 1, 0, 0},      {1280, 960, 2, 0, 0},
    {1920, 1440, 3, 0, 0},    {1000, 700, 1, 180, 110},
    {1366, 768, 1, 363, 144}, {1920, 1080, 2, 320, 60},
    {2000, 1500, 3, 40, 30},  {1281, 1919, 2, 0, 479},
    {400, 300, 1, 0, 0},  // below the least size: the window stays 640 x 480
};

// A picture that shows blurring and misplacement: single pixels in the
// corners, a one-pixel checkerboard and a glyph.
void DrawScene() {
  ASSERT_EQ(ClearDrawScreen(), 0);
  SDL_Renderer* renderer = kit::Renderer();
  SDL_SetRenderDrawColor(renderer, 255, 255, 255, 255);
  SDL_RenderDrawPoint(renderer, 0, 0);
  SDL_RenderDrawPoint(renderer, kScreenWidthPx - 1, kScreenHeightPx - 1);
  SDL_SetRenderDrawColor(renderer, 255, 0, 0, 255);
  for (int y = 100; y < 110; ++y) {
    for (int x = 100 + y % 2; x < 110; x += 2) {
      SDL_RenderDrawPoint(renderer, x, y);
    }
  }
  ASSERT_EQ(SetFontSize(32), 0);
  ASSERT_EQ(DrawString(320, 448, "★", GetColor(255, 255, 255)), 0);
  ASSERT_TRUE(kit::FlushText());
}

// The window's pixels as 0xRRGGBB, row by row. The software renderer draws
// straight into the window's surface, bars and all.
std::vector<Uint32> WindowPixels(int* width) {
  SDL_Surface* window = SDL_GetWindowSurface(kit::Window());
  std::vector<Uint32> pixels;
  if (window == nullptr || window->format->BytesPerPixel != 4) {
    ADD_FAILURE() << "no 32-bit window surface: " << SDL_GetError();
    return pixels;
  }
  *width = window->w;
  for (int y = 0; y < window->h; ++y) {
    const auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(window->pixels) +
                                                      y * window->pitch);
    for (int x = 0; x < window->w; ++x) {
      Uint8 r = 0;
      Uint8 g = 0;
      Uint8 b = 0;
      SDL_GetRGB(row[x], window->format, &r, &g, &b);
      pixels.push_back((Uint32{r} << 16) | (Uint32{g} << 8) | b);
    }
  }
  return pixels;
}

// SDL's offscreen driver keeps its OpenGL surface at the size the window
// was made with, so the OpenGL path's pixels in a resized window are read
// in real windows (tests/e2e/scaling_test.cpp).
TEST_F(KitTest, ThePictureScalesByWholeFactorsCentredBetweenBlackBars) {
  setenv("SDL_RENDER_DRIVER", "software", 1);
  Start();
  unsetenv("SDL_RENDER_DRIVER");
  DrawScene();
  const std::vector<Uint32> picture = Pixels();
  ASSERT_EQ(std::count(picture.begin(), picture.end(), 0xFF0000u), 50);
  ASSERT_GT(std::count(picture.begin(), picture.end(), kWhite), 100);

  for (const ScaleCase& c : kScaleCases) {
    SCOPED_TRACE(std::to_string(c.askedWidthPx) + " x " + std::to_string(c.askedHeightPx));
    SDL_SetWindowSize(kit::Window(), c.askedWidthPx, c.askedHeightPx);
    ASSERT_EQ(ProcessMessage(), 0);
    float scaleX = 0;
    float scaleY = 0;
    SDL_RenderGetScale(kit::Renderer(), &scaleX, &scaleY);
    EXPECT_EQ(scaleX, static_cast<float>(c.factor));
    EXPECT_EQ(scaleY, static_cast<float>(c.factor));

    DrawScene();
    ASSERT_EQ(ScreenFlip(), 0);
    int width = 0;
    const std::vector<Uint32> shown = WindowPixels(&width);
    ASSERT_EQ(width, std::max(c.askedWidthPx, kScreenWidthPx));
    ASSERT_EQ(shown.size() / width,
              static_cast<std::size_t>(std::max(c.askedHeightPx, kScreenHeightPx)));
    int wrong = 0;
    for (std::size_t i = 0; i < shown.size(); ++i) {
      const int x = static_cast<int>(i % width) - c.leftPx;
      const int y = static_cast<int>(i / width) - c.topPx;
      const bool inPicture =
          x >= 0 && y >= 0 && x < kScreenWidthPx * c.factor && y < kScreenHeightPx * c.factor;
      wrong +=
          shown[i] != (inPicture ? picture[(y / c.factor) * kScreenWidthPx + x / c.factor] : 0u);
    }
    EXPECT_EQ(wrong, 0);
  }
}

void PushKey(SDL_Scancode key, Uint16 mod, bool down) {
  SDL_Event event{};
  event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  event.key.windowID = SDL_GetWindowID(kit::Window());
  event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  event.key.keysym.scancode = key;
  event.key.keysym.mod = mod;
  ASSERT_EQ(SDL_PushEvent(&event), 1);
}

bool FullScreen() {
  return (SDL_GetWindowFlags(kit::Window()) & SDL_WINDOW_FULLSCREEN_DESKTOP) ==
         SDL_WINDOW_FULLSCREEN_DESKTOP;
}

// F11 and Alt+Enter switch to the desktop's full screen, the picture at the
// largest whole factor there too, and back to the window's last size; both
// still reach the game as keys. Enter alone switches nothing.
TEST_F(KitTest, F11AndAltEnterSwitchFullScreenAndBack) {
  constexpr int kF11 = 0x57;
  struct Toggle {
    const char* name;
    SDL_Scancode key;
    Uint16 mod;
    int code;
  };
  Start();
  SDL_Rect desktop{};
  ASSERT_EQ(SDL_GetDisplayBounds(0, &desktop), 0);
  const int factor = std::min(desktop.w / kScreenWidthPx, desktop.h / kScreenHeightPx);
  ASSERT_GE(factor, 1);
  SDL_SetWindowSize(kit::Window(), 700, 500);
  for (const Toggle& t : {Toggle{"F11", SDL_SCANCODE_F11, KMOD_NONE, kF11},
                          Toggle{"Alt+Enter", SDL_SCANCODE_RETURN, KMOD_LALT, kScanReturn},
                          Toggle{"Alt+keypad Enter", SDL_SCANCODE_KP_ENTER, KMOD_RALT, 0x9C}}) {
    SCOPED_TRACE(t.name);
    PushKey(t.key, t.mod, true);
    ASSERT_EQ(ProcessMessage(), 0);
    EXPECT_EQ(CheckHitKey(t.code), 1);
    PushKey(t.key, t.mod, false);
    ASSERT_EQ(ProcessMessage(), 0);
    EXPECT_TRUE(FullScreen());
    int w = 0;
    int h = 0;
    SDL_GetRendererOutputSize(kit::Renderer(), &w, &h);
    EXPECT_EQ(w, desktop.w);
    EXPECT_EQ(h, desktop.h);
    float scale = 0;
    SDL_RenderGetScale(kit::Renderer(), &scale, nullptr);
    EXPECT_EQ(scale, static_cast<float>(factor));

    PushKey(t.key, t.mod, true);
    PushKey(t.key, t.mod, false);
    ASSERT_EQ(ProcessMessage(), 0);
    EXPECT_FALSE(FullScreen());
    SDL_GetWindowSize(kit::Window(), &w, &h);
    EXPECT_EQ(w, 700);
    EXPECT_EQ(h, 500);
  }
  PushKey(SDL_SCANCODE_RETURN, KMOD_NONE, true);
  PushKey(SDL_SCANCODE_RETURN, KMOD_NONE, false);
  ASSERT_EQ(ProcessMessage(), 0);
  EXPECT_FALSE(FullScreen());
}

// Once the game's glyphs are ready, resizing the window and drawing at the
// new size rasterises none again and makes no texture.
void ExpectResizesCostNoGlyphOrTexture(KitTest& test, const char* videoDriver,
                                       const char* renderDriver) {
  setenv("SDL_VIDEODRIVER", videoDriver, 1);
  setenv("SDL_RENDER_DRIVER", renderDriver, 1);
  test.Start();
  unsetenv("SDL_RENDER_DRIVER");
  kit::SetPacing(false);
  const auto drawAll = [] {
    ASSERT_EQ(ProcessMessage(), 0);
    ASSERT_EQ(ClearDrawScreen(), 0);
    for (int sizePx : kGameFontSizesPx) {
      SetFontSize(sizePx);
      DrawString(0, 0, std::string(kGameCharacters).c_str(), GetColor(255, 0, 0));
    }
    ASSERT_EQ(ScreenFlip(), 0);
  };
  for (int frame = 0; frame < 60; ++frame) {
    drawAll();
  }
  const kit::GlyphCacheCounters ready = kit::CacheCounters();
  for (const ScaleCase& c : kScaleCases) {
    SDL_SetWindowSize(kit::Window(), c.askedWidthPx, c.askedHeightPx);
    for (int frame = 0; frame < 3; ++frame) {
      drawAll();
    }
  }
  EXPECT_EQ(kit::CacheCounters().glyphsRasterised, ready.glyphsRasterised);
  EXPECT_EQ(kit::CacheCounters().texturesCreated, ready.texturesCreated);
  kit::SetPacing(true);
}

TEST_F(KitTest, AResizeRasterisesNoGlyphAndCreatesNoTexture) {
  ExpectResizesCostNoGlyphOrTexture(*this, "dummy", "software");
}

TEST_F(KitTest, AResizeRasterisesNoGlyphAndCreatesNoTextureOnOpenGl) {
  ExpectResizesCostNoGlyphOrTexture(*this, "offscreen", "opengl");
}

}  // namespace
