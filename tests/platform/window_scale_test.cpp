// The picture in a window of any size: scaled by the largest whole factor
// that fits, centred, every pixel of the picture a square block of the
// window's; F11 and Alt+Enter.
#include <algorithm>
#include <string>
#include <vector>

#include "kit_fixture.h"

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
  KitTest::Plot(0, 0, 255, 255, 255);
  KitTest::Plot(kScreenWidthPx - 1, kScreenHeightPx - 1, 255, 255, 255);
  for (int y = 100; y < 110; ++y) {
    for (int x = 100 + y % 2; x < 110; x += 2) {
      KitTest::Plot(x, y, 255, 0, 0);
    }
  }
  ASSERT_EQ(SetFontSize(32), 0);
  ASSERT_EQ(DrawString(320, 448, "★", GetColor(255, 255, 255)), 0);
}

// The window's pixels as 0xRRGGBB, row by row: its surface, bars and all.
std::vector<Uint32> WindowPixels(int* width) {
  SDL_Surface* window = SDL_GetWindowSurface(kit::sdl::Window());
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

// The surface path. The OpenGL path's pixels are read in real windows
// (tests/e2e/scaling_test.cpp): SDL's offscreen driver keeps its OpenGL
// surface at the size the window was made with.
TEST_F(KitTest, ThePictureScalesByWholeFactorsCentredBetweenBlackBars) {
  Start();
  DrawScene();
  const std::vector<Uint32> picture = Pixels();
  ASSERT_EQ(std::count(picture.begin(), picture.end(), 0xFF0000u), 50);
  ASSERT_GT(std::count(picture.begin(), picture.end(), kWhite), 100);

  for (const ScaleCase& c : kScaleCases) {
    SCOPED_TRACE(std::to_string(c.askedWidthPx) + " x " + std::to_string(c.askedHeightPx));
    SDL_SetWindowSize(kit::sdl::Window(), c.askedWidthPx, c.askedHeightPx);
    ASSERT_EQ(ProcessMessage(), 0);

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
  event.key.windowID = SDL_GetWindowID(kit::sdl::Window());
  event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  event.key.keysym.scancode = key;
  event.key.keysym.mod = mod;
  ASSERT_EQ(SDL_PushEvent(&event), 1);
}

bool FullScreen() {
  return (SDL_GetWindowFlags(kit::sdl::Window()) & SDL_WINDOW_FULLSCREEN_DESKTOP) ==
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
  SDL_SetWindowSize(kit::sdl::Window(), 700, 500);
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
    const std::vector<Uint32> shown = WindowPixels(&w);
    EXPECT_EQ(w, desktop.w);
    EXPECT_EQ(static_cast<int>(shown.size()) / std::max(w, 1), desktop.h);
    int h = 0;

    PushKey(t.key, t.mod, true);
    PushKey(t.key, t.mod, false);
    ASSERT_EQ(ProcessMessage(), 0);
    EXPECT_FALSE(FullScreen());
    SDL_GetWindowSize(kit::sdl::Window(), &w, &h);
    EXPECT_EQ(w, 700);
    EXPECT_EQ(h, 500);
  }
  PushKey(SDL_SCANCODE_RETURN, KMOD_NONE, true);
  PushKey(SDL_SCANCODE_RETURN, KMOD_NONE, false);
  ASSERT_EQ(ProcessMessage(), 0);
  EXPECT_FALSE(FullScreen());
}

}  // namespace
