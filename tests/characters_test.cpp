// The SDL kit picks a font that has every character in its list; this keeps
// that list in step with what the screens draw.
#include <gtest/gtest.h>

#include "game/frame.h"
#include "platform/common/game_characters.h"
#include "platform/common/utf8.h"
#include "screens/tutorial.h"
#include "support.h"

namespace {

TEST(Characters, TheFontListHasEveryCharacterTheScreensDraw) {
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
  std::u32string known;
  for (std::string_view rest = kit::kGameCharacters; !rest.empty();) {
    known.push_back(kit::PopCodePoint(rest));
  }
  int texts = 0;
  for (const testkit::Call& call : testkit::CallsOf({"DrawString", "DrawFormatString"})) {
    ++texts;
    for (std::string_view rest = call.text; !rest.empty();) {
      const char32_t c = kit::PopCodePoint(rest);
      EXPECT_NE(known.find(c), std::u32string::npos)
          << "U+" << std::hex << static_cast<unsigned>(c) << " in " << call.text;
    }
  }
  EXPECT_GT(texts, 30);
}

}  // namespace
