#include <SDL_ttf.h>

#include <string>
#include <vector>

#include "kit_fixture.h"
#include "shared/characters.h"
#include "platform/core/utf8.h"
#include "platform/sdl/font_lookup.h"
#include "platform/sdl/glyph_cache.h"

namespace {

struct Sample {
  int sizePx;
  int x;
  int y;
  const char* text;
};

// Texts of every screen at their sizes, and ASCII with its narrow glyphs.
const std::vector<Sample> kSamples{
    {32, 55, 120, "☆サンプルミニゲーム(p*･ω･)p☆"},
    {18, 200, 170, "↑↓で選択、Enterで決定。"},
    {18, 350, 300, "⇒"},
    {18, 545, 450, "by tu_vok"},
    {16, 0, 60, "マークがあなた（プレイヤー）で、左右の矢印キー（←→）で操作します。"},
    {16, 20, 140, ":－30点"},
    {32, 320, 448, "★"},
    {32, 96, 235, "●■▼▲"},
    {14, 336, 416, "+50"},
    {18, 0, 20, "残り時間:【1:01:50】"},
    {18, 100, 150, "SCORE:-30"},
    {18, 3, 300, "!\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ"},
    {18, 3, 330, "[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~"},
};

// The pixels SDL_ttf itself renders for the text, placed at (x, y), in the
// colour given.
std::vector<Uint32> RenderedDirectly(const Sample& sample, Uint32 colour) {
  std::vector<Uint32> pixels(640 * 480, 0);
  const kit::FontFace face = kit::Font();
  TTF_Font* font = TTF_OpenFontIndex(face.file.c_str(), sample.sizePx, face.index);
  EXPECT_NE(font, nullptr);
  if (font == nullptr) {
    return pixels;
  }
  TTF_SetFontKerning(font, 0);
  SDL_Surface* surface = TTF_RenderUTF8_Solid(font, sample.text, SDL_Color{255, 255, 255, 255});
  EXPECT_NE(surface, nullptr);
  for (int row = 0; surface != nullptr && row < surface->h; ++row) {
    const auto* line = static_cast<const Uint8*>(surface->pixels) + row * surface->pitch;
    for (int column = 0; column < surface->w; ++column) {
      const int x = sample.x + column;
      const int y = sample.y + row;
      if (line[column] != 0 && x >= 0 && x < 640 && y >= 0 && y < 480) {
        pixels[y * 640 + x] = colour;
      }
    }
  }
  SDL_FreeSurface(surface);
  TTF_CloseFont(font);
  return pixels;
}

// Draws every sample in several colours on the driver's renderer and
// compares the whole back buffer with SDL_ttf's own rendering.
void ExpectPixelForPixel(KitTest& test, const char* driver, const char* renderer) {
  setenv("SDL_VIDEODRIVER", driver, 1);
  setenv("SDL_RENDER_DRIVER", renderer, 1);
  test.Start();
  SDL_RendererInfo info{};
  SDL_GetRendererInfo(kit::Renderer(), &info);
  ASSERT_STREQ(info.name, renderer);
  for (const Sample& sample : kSamples) {
    for (Uint32 colour : {0xFFFFFFu, 0x00FF00u, 0xFF7866u, 0x0000FFu}) {
      SCOPED_TRACE(std::string(sample.text) + " at " + std::to_string(sample.sizePx) + " px on " +
                   info.name);
      ASSERT_EQ(ClearDrawScreen(), 0);
      ASSERT_EQ(SetFontSize(sample.sizePx), 0);
      ASSERT_EQ(DrawString(sample.x, sample.y, sample.text,
                           GetColor(colour >> 16, (colour >> 8) & 0xFF, colour & 0xFF)),
                0);
      const std::vector<Uint32> drawn = KitTest::Pixels();
      const std::vector<Uint32> expected = RenderedDirectly(sample, colour);
      int differing = 0;
      for (std::size_t i = 0; i < drawn.size(); ++i) {
        differing += drawn[i] != expected[i];
      }
      EXPECT_EQ(differing, 0);
      EXPECT_GT(std::count(drawn.begin(), drawn.end(), colour), 0);
    }
  }
}

TEST_F(KitTest, CachedTextIsPixelForPixelWhatSdlTtfRenders) {
  ExpectPixelForPixel(*this, "dummy", "software");
}

// OpenGL through the offscreen driver: the path a real window takes.
TEST_F(KitTest, CachedTextIsPixelForPixelWhatSdlTtfRendersOnOpenGl) {
  ExpectPixelForPixel(*this, "offscreen", "opengl");
}

TEST_F(KitTest, DrawFormatStringFormatsLikePrintfIntoABoundedBuffer) {
  Start();
  SetFontSize(18);
  ClearDrawScreen();
  DrawString(0, 0, "スコア:-30 SCORE:0:36:00", GetColor(255, 255, 255));
  const auto expected = Pixels();
  ClearDrawScreen();
  ASSERT_EQ(DrawFormatString(0, 0, GetColor(255, 255, 255), "スコア:%d SCORE:%d:%02d:%02d", -30, 0,
                             36, 0),
            0);
  EXPECT_EQ(Pixels(), expected);
  // Far beyond the buffer: cut off, not overrun.
  EXPECT_EQ(DrawFormatString(0, 100, GetColor(255, 255, 255), "%5000d", 7), 0);
}

// Within the first second, even when frames never wait for their deadline,
// every character of the game is ready at every size of the game's.
TEST_F(KitTest, AfterTheFirstSecondNoFrameRasterisesAGlyphOrCreatesATexture) {
  Start();
  kit::SetPacing(false);
  for (int frame = 0; frame < 60; ++frame) {
    ASSERT_EQ(ClearDrawScreen(), 0);
    ASSERT_EQ(ScreenFlip(), 0);
  }
  const kit::GlyphCacheCounters ready = kit::CacheCounters();
  EXPECT_GT(ready.glyphsRasterised, 0);
  for (int frame = 0; frame < 3; ++frame) {
    ASSERT_EQ(ClearDrawScreen(), 0);
    for (int sizePx : kGameFontSizesPx) {
      SetFontSize(sizePx);
      DrawString(0, 0, std::string(kGameCharacters).c_str(), GetColor(255, 0, 0));
    }
    ASSERT_EQ(ScreenFlip(), 0);
  }
  EXPECT_EQ(kit::CacheCounters().glyphsRasterised, ready.glyphsRasterised);
  EXPECT_EQ(kit::CacheCounters().texturesCreated, ready.texturesCreated);
  kit::SetPacing(true);
}

// Text at a size the game never uses is rasterised when first drawn, once.
TEST_F(KitTest, OtherSizesAreRasterisedOnceWhenFirstDrawn) {
  Start();
  SetFontSize(25);
  DrawString(0, 0, "AB", GetColor(255, 255, 255));
  const long long once = kit::CacheCounters().glyphsRasterised;
  DrawString(0, 40, "BA", GetColor(255, 255, 255));
  EXPECT_EQ(kit::CacheCounters().glyphsRasterised, once);
  const std::vector<Uint32> pixels = Pixels();
  EXPECT_GT(std::count(pixels.begin(), pixels.end(), 0xFFFFFFu), 0);
}

TEST(FontLookup, FindsAJapaneseGothicWithFixedWidthCells) {
  const auto face = kit::FindFontFace(kGameCharacters);
  ASSERT_TRUE(face.has_value());
  EXPECT_EQ(face->family, "IPAGothic");
}

bool ProvidesEveryCharacter(const kit::FontFace& face, std::string_view text) {
  TTF_Font* font = TTF_OpenFontIndex(face.file.c_str(), 16, face.index);
  if (font == nullptr) {
    return false;
  }
  bool all = true;
  for (std::string_view rest = text; !rest.empty();) {
    all = all && TTF_GlyphIsProvided32(font, kit::PopCodePoint(rest)) != 0;
  }
  TTF_CloseFont(font);
  return all;
}

TEST(FontLookup, ChoosesAFaceThatHasEveryCharacterNotTheFirstMatch) {
  ASSERT_EQ(TTF_Init(), 0);
  const auto game = kit::FindFontFace(kGameCharacters);
  ASSERT_TRUE(game.has_value());
  EXPECT_TRUE(ProvidesEveryCharacter(*game, kGameCharacters));
  // IPAGothic sorts first but has no chess pieces; DejaVu (fonts-dejavu-core) has.
  const std::string chess = "A\u2654";
  const auto face = kit::FindFontFace(chess);
  ASSERT_TRUE(face.has_value());
  EXPECT_NE(face->family, "IPAGothic");
  EXPECT_TRUE(ProvidesEveryCharacter(*face, chess)) << face->family;
  TTF_Quit();
}

TEST(FontLookup, FindsNothingWhenNoFaceHasEveryCharacter) {
  for (const char* text : {"あ\u2654", "\U0010FFFD"}) {
    EXPECT_FALSE(kit::FindFontFace(text).has_value()) << text;
  }
}

}  // namespace
