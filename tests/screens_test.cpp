/*
 * Checks the menu and tutorial screens by the calls they record and the globals they leave behind.
 * Each case starts with ResetProgram, sets up the state or keys it needs, then calls one screen
 * function or plays whole frames with RunFrames. The draws are compared as whole lists, so an
 * extra, missing or reordered call fails just as a wrong text does.
 */
#include <gtest/gtest.h>

#include "screens/tutorial.h"
#include "support.h"

namespace {

using recording::Colour;
using support::FontSize;
using support::ResetProgram;
using support::ScriptKeys;
using support::Text;

// Only the arrow's y depends on the argument: 300 puts it level with ゲーム, 330 with チュートリアル.
std::vector<recording::Call> MenuWithCursorAt(int y) {
  const unsigned int white = Colour(255, 255, 255);
  return {
      FontSize(32),
      Text(55, 120, "☆サンプルミニゲーム(p*･ω･)p☆", Colour(255, 255, 0)),
      FontSize(18),
      Text(200, 170, "↑↓で選択、Enterで決定。", white),
      Text(380, 300, "ゲーム", Colour(255, 0, 0)),
      Text(380, 330, "チュートリアル", Colour(0, 0, 255)),
      Text(350, y, "⇒", Colour(0, 255, 0)),
      Text(545, 450, "by tu_vok", Colour(255, 120, 110)),
  };
}

// GetColor and other calls are filtered out. With DrawFormatString kept, a formatted text would
// show up as an extra call.
std::vector<recording::Call> DrawCalls() {
  return recording::CallsOf({"SetFontSize", "DrawString", "DrawFormatString"});
}

TEST(MenuDraw, DrawsItsLinesInOrderWithTheCursorBesideTheChosenEntry) {
  for (int chosen : {0, 1}) {
    ResetProgram();
    cursor = chosen;
    MenuDraw();
    EXPECT_EQ(DrawCalls(), MenuWithCursorAt(chosen == 0 ? 300 : 330)) << "cursor " << chosen;
  }
}

// One call of MenuInput: holds gives the frames held per scan code, where 1 is a fresh press and
// more is a key still held.
struct MenuKeysCase {
  const char* name;
  MenuCursor cursorBefore;
  std::map<int, std::int32_t> holds;
  MenuCursor cursorAfter;
  Screen screenAfter;
};

// With two entries a step either way flips the cursor, so up and down in one frame cancel out. The
// cursor must move before Enter acts: down with Enter from entry 0 opens the tutorial.
TEST(MenuInput, MovesTheCursorAndEntersOnlyOnAFreshPress) {
  const std::vector<MenuKeysCase> cases{
      {"down", 0, {{kScanDown, 1}}, 1, Screen::Menu},
      {"down wraps", 1, {{kScanDown, 1}}, 0, Screen::Menu},
      {"up", 0, {{kScanUp, 1}}, 1, Screen::Menu},
      {"up and down together", 0, {{kScanUp, 1}, {kScanDown, 1}}, 0, Screen::Menu},
      {"down held", 0, {{kScanDown, 2}}, 0, Screen::Menu},
      {"enter on the game", 0, {{kScanReturn, 1}}, 0, Screen::Game},
      {"enter on the tutorial", 1, {{kScanReturn, 1}}, 1, Screen::Tutorial},
      {"down then enter", 0, {{kScanDown, 1}, {kScanReturn, 1}}, 1, Screen::Tutorial},
      {"up then enter", 1, {{kScanUp, 1}, {kScanReturn, 1}}, 0, Screen::Game},
      {"enter held on arrival", 0, {{kScanReturn, 7}}, 0, Screen::Menu},
      {"other keys",
       0,
       {{kScanEscape, 1}, {kScanLeft, 1}, {kScanRight, 1}, {0x39, 1}},
       0,
       Screen::Menu},
  };
  for (const MenuKeysCase& c : cases) {
    ResetProgram();
    cursor = c.cursorBefore;
    for (auto [key, frames] : c.holds) {
      KeyHoldFrames[key] = frames;
    }
    MenuInput();
    EXPECT_EQ(cursor, c.cursorAfter) << c.name;
    EXPECT_EQ(screen, c.screenAfter) << c.name;
  }
}

TEST(MenuInput, TheCursorStaysOnTheEntryLeftWithEsc) {
  for (MenuCursor entry : {0, 1}) {
    ResetProgram();
    cursor = entry;
    // Enter at snapshot 0 and Esc at 3 are each followed by a snapshot with no keys. Six frames
    // are 0 to 5, so frame 5 comes after both presses.
    ScriptKeys({{0, {kScanReturn}}, {1, {}}, {3, {kScanEscape}}, {4, {}}});
    recording::RunFrames(6);
    EXPECT_EQ(screen, Screen::Menu);
    EXPECT_EQ(support::DrawsOfFrame(5), MenuWithCursorAt(entry == 0 ? 300 : 330));
  }
}

// A second SetFontSize anywhere in the page would add a call to the list and fail the comparison.
TEST(TutorialDraw, SetsItsSizeOnceAndDrawsThePageInOrder) {
  ResetProgram();
  const unsigned int white = Colour(255, 255, 255);
  const unsigned int red = Colour(255, 0, 0);
  const unsigned int blue = Colour(0, 0, 255);
  const std::vector<recording::Call> page{
      FontSize(16),
      Text(0, 0, "※Escキーを押すとメニュー画面に戻ります。", white),
      Text(0, 40, "＊遊び方＊", Colour(255, 0, 255)),
      Text(0, 60, "★", white),
      Text(20, 60, "マークがあなた（プレイヤー）で、左右の矢印キー（←→）で操作します。", white),
      Text(0, 80, "●", red),
      Text(20, 80, ":+10点", white),
      Text(0, 100, "■", Colour(0, 255, 0)),
      Text(20, 100, ":+30点", white),
      Text(0, 120, "▼", blue),
      Text(20, 120, ":+50点", white),
      Text(0, 140, "▲", blue),
      Text(20, 140, ":－30点", red),
      Text(0, 180, "制限時間内（約1分）に上から落ちてくる図形をできるだけ沢山キャッチしましょう。",
           white),
      Text(0, 220, "ゲームの途中でやめたくなった時は、Escキーを押すとメニュー画面に戻ります。",
           white),
  };
  TutorialDraw();
  EXPECT_EQ(DrawCalls(), page);
}

TEST(TutorialDraw, LooksTheSameInEveryFrameWhateverTheGameDid) {
  ResetProgram();
  cursor = 1;
  ScriptKeys({{0, {kScanReturn}}, {1, {}}});
  recording::RunFrames(3);
  // Held by value, so it outlives the Reset below.
  const std::vector<recording::Call> page = support::DrawsOfFrame(2);
  EXPECT_EQ(support::DrawsOfFrame(0), page);
  game.score = -30;
  game.timeLeft = 0;
  game.playerX = 32;
  // Drops the calls and the key script, so the next run's frames count from 0 again and its
  // snapshots have no key down.
  recording::Reset();
  recording::RunFrames(1);
  EXPECT_EQ(screen, Screen::Tutorial);
  EXPECT_EQ(support::DrawsOfFrame(0), page);
}

}  // namespace
