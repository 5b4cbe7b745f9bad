#include "screens/menu.h"

#include <array>

#include "platform/game_kit.h"
#include "screens/text_line.h"
#include "shared/loop_state.h"

MenuCursor cursor = 0;

namespace {

constexpr int kEntryCount = 2;
constexpr int kTitleFontSizePx = 32;
constexpr int kMenuFontSizePx = 18;

constexpr TextLine kTitle{55, 120, "☆サンプルミニゲーム(p*･ω･)p☆", {255, 255, 0}};

// Drawn in this order after the title, all at the menu's font size. The
// cursor goes between the entries and the credit line.
constexpr std::array<TextLine, 3> kBody{{
    {200, 170, "↑↓で選択、Enterで決定。", kWhite},
    {380, 300, "ゲーム", {255, 0, 0}},
    {380, 330, "チュートリアル", {0, 0, 255}},
}};
constexpr TextLine kCredit{545, 450, "by tu_vok", {255, 120, 110}};

// The cursor arrow stands left of the entry it points at, on that entry's row.
constexpr int kCursorX = 350;
constexpr std::array<int, kEntryCount> kCursorY{300, 330};
constexpr Rgb kCursorColour{0, 255, 0};

// A hold counter of 1: the key went down in this frame.
bool PressedNow(int scanCode) {
  return KeyHoldFrames[scanCode] == 1;
}

}  // namespace

void MenuInput() {
  // Both keys move to the other entry, so pressing them together cancels out.
  if (PressedNow(kScanDown)) {
    cursor = (cursor + 1) % kEntryCount;
  }
  if (PressedNow(kScanUp)) {
    cursor = (cursor + 1) % kEntryCount;
  }
  if (PressedNow(kScanReturn)) {
    screen = cursor == 0 ? Screen::Game : Screen::Tutorial;
  }
}

void MenuDraw() {
  SetFontSize(kTitleFontSizePx);
  DrawTextLine(kTitle);
  SetFontSize(kMenuFontSizePx);
  for (const TextLine& line : kBody) {
    DrawTextLine(line);
  }
  DrawTextLine({kCursorX, kCursorY[cursor], "⇒", kCursorColour});
  DrawTextLine(kCredit);
}
