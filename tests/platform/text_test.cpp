#include <SDL_ttf.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "kit_fixture.h"
#include "platform/core/draw/glyph_atlas.h"
#include "platform/core/draw/utf8.h"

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
  TTF_Font* font = TTF_OpenFont(MINIGAME_FONT_FILE, sample.sizePx);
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

// Draws every sample in several colours and compares the whole back buffer
// with SDL_ttf's own rendering from the font the atlas was made of.
TEST_F(KitTest, TextIsPixelForPixelWhatSdlTtfRenders) {
  ASSERT_EQ(TTF_Init(), 0);
  Start();
  for (const Sample& sample : kSamples) {
    for (Uint32 colour : {0xFFFFFFu, 0x00FF00u, 0xFF7866u, 0x0000FFu}) {
      SCOPED_TRACE(std::string(sample.text) + " at " + std::to_string(sample.sizePx) + " px");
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
  TTF_Quit();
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

// The atlas holds the game's characters at the game's sizes. Anything else
// draws nothing and takes no room; text that runs off the picture is cut
// at its edges.
TEST_F(KitTest, OnlyTheAtlasGlyphsDrawAndTextIsCutAtTheEdges) {
  Start();
  const auto drawn = [](int sizePx, int x, int y, const char* text) {
    ClearDrawScreen();
    SetFontSize(sizePx);
    DrawString(x, y, text, GetColor(255, 255, 255));
    return Pixels();
  };
  const std::vector<Uint32> blank(static_cast<std::size_t>(kScreenWidthPx) * kScreenHeightPx, 0);
  EXPECT_EQ(drawn(25, 0, 0, "AB"), blank);
  EXPECT_EQ(drawn(18, 0, 0, "€"), blank);
  EXPECT_EQ(drawn(18, 10, 10, "A€B"), drawn(18, 10, 10, "AB"));
  for (const auto& [x, y] : {std::pair{-9, -9}, {630, 470}, {-2000, 0}, {0, 2000}}) {
    EXPECT_NO_FATAL_FAILURE(drawn(32, x, y, "★■"));
  }
  const std::vector<Uint32> corner = drawn(32, 624, 456, "★");
  EXPECT_GT(std::count(corner.begin(), corner.end(), 0xFFFFFFu), 0);
}

// Each glyph is found as itself, by the table of the first code points or
// by the search, at its own size only.
TEST(GlyphAtlasTest, FindsEveryGlyphAtItsSizeOnly) {
  for (const kit::AtlasGlyph& glyph : kit::AtlasGlyphs()) {
    EXPECT_EQ(kit::FindGlyph(glyph.sizePx, glyph.codePoint), &glyph)
        << glyph.sizePx << " px, U+" << std::hex << static_cast<int>(glyph.codePoint);
  }
  for (const char32_t missing : {U'\x7f', U'\0', U'€'}) {
    EXPECT_EQ(kit::FindGlyph(18, missing), nullptr);
  }
  EXPECT_EQ(kit::FindGlyph(25, U'A'), nullptr);
}

}  // namespace
