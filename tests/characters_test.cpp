// The glyph atlas built into every kit holds each character of the game's
// list at each size of its list, and draws nothing else; this keeps both
// lists in step with what the screens draw.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <set>

#include "game/frame.h"
#include "platform/core/utf8.h"
#include "screens/tutorial.h"
#include "shared/characters.h"
#include "support.h"

namespace {

// Draws every screen in each of its looks: both menu cursors, the page, and
// a game frame per kind with its catch, its popup and game over.
void DrawEveryScreen() {
  support::ResetProgram();
  MenuDraw();
  cursor = 1;
  MenuDraw();
  TutorialDraw();
  for (int kind = 0; kind < kShapeKindCount; ++kind) {
    game = GameState{};
    game.currentKind = static_cast<ShapeKind>(kind);
    game.shapes[kind] = {game.playerX, 475};
    game.timeLeft = 1;  // a catch, then game over in the same frame
    GameFrame();
  }
}

TEST(Characters, TheFontListHasEveryCharacterTheScreensDraw) {
  DrawEveryScreen();
  std::u32string known;
  for (std::string_view rest = kGameCharacters; !rest.empty();) {
    known.push_back(kit::PopCodePoint(rest));
  }
  int texts = 0;
  for (const recording::Call& call : recording::CallsOf({"DrawString", "DrawFormatString"})) {
    ++texts;
    for (std::string_view rest = call.text; !rest.empty();) {
      const char32_t c = kit::PopCodePoint(rest);
      EXPECT_NE(known.find(c), std::u32string::npos)
          << "U+" << std::hex << static_cast<unsigned>(c) << " in " << call.text;
    }
  }
  EXPECT_GT(texts, 30);
}

TEST(Characters, TheSizeListHasEverySizeTheScreensDrawAtAndNoOther) {
  DrawEveryScreen();
  std::set<int> drawn;
  for (const recording::Call& call : recording::CallsOf({"SetFontSize"})) {
    drawn.insert(call.args.at(0));
  }
  const std::set<int> listed(kGameFontSizesPx.begin(), kGameFontSizesPx.end());
  std::vector<int> unprepared;
  std::vector<int> unused;
  std::ranges::set_difference(drawn, listed, std::back_inserter(unprepared));
  std::ranges::set_difference(listed, drawn, std::back_inserter(unused));
  EXPECT_EQ(unprepared, std::vector<int>{}) << "sizes drawn at that the kit does not prepare";
  // A size nobody draws at costs every start its glyphs.
  EXPECT_EQ(unused, std::vector<int>{}) << "sizes the kit prepares that nothing draws at";
}

}  // namespace
