/*
 * Draws a fixed page from a compile-time table: TutorialDraw sets the font size once, then hands
 * the rows of kPage to DrawTextLine in table order.
 */
#include "screens/tutorial.h"

#include <array>

#include "platform/game_kit.h"
#include "screens/text_line.h"

namespace {

constexpr int kTutorialFontSizePx = 16;

// A TextLine has one colour, so a row that mixes colours is split into entries sharing a y: at y
// 80 the circle is red at x 0 and its points are white at x 20.
constexpr Rgb kMagenta{255, 0, 255};
constexpr Rgb kRed{255, 0, 0};
constexpr Rgb kGreen{0, 255, 0};
constexpr Rgb kBlue{0, 0, 255};

// The symbols' rows repeat the glyphs and colours of the game's falling
// kinds, each followed by its points.
constexpr std::array<TextLine, 14> kPage{{
    {0, 0, "※Escキーを押すとメニュー画面に戻ります。", kWhite},
    {0, 40, "＊遊び方＊", kMagenta},
    {0, 60, "★", kWhite},
    {20, 60, "マークがあなた（プレイヤー）で、左右の矢印キー（←→）で操作します。", kWhite},
    {0, 80, "●", kRed},
    {20, 80, ":+10点", kWhite},
    {0, 100, "■", kGreen},
    {20, 100, ":+30点", kWhite},
    {0, 120, "▼", kBlue},
    {20, 120, ":+50点", kWhite},
    {0, 140, "▲", kBlue},
    {20, 140, ":－30点", kRed},
    {0, 180, "制限時間内（約1分）に上から落ちてくる図形をできるだけ沢山キャッチしましょう。",
     kWhite},
    {0, 220, "ゲームの途中でやめたくなった時は、Escキーを押すとメニュー画面に戻ります。", kWhite},
}};

}  // namespace

void TutorialDraw() {
  SetFontSize(kTutorialFontSizePx);
  for (const TextLine& line : kPage) {
    DrawTextLine(line);
  }
}
