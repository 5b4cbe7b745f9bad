// Replays: a key script played through the whole frame loop with a fixed
// random sequence, checked against the results its catches imply and against
// a digest of every call the program made.
#include <gtest/gtest.h>

#include "key_script.h"
#include "support.h"

namespace {

// Kinds in the order Square, DownTriangle, UpTriangle, Circle, again and
// again, every fall in column 10, where the star starts: each kind's first
// fall is at x 0 and uncatchable, every later one lands on the star unless
// it has walked away.
void ScriptCyclingKindsOnTheStartColumn() {
  testkit::ScriptFor().rand = [next = 0](int max) mutable {
    if (max == kShapeKindCount - 1) {
      constexpr int kCycle[] = {1, 2, 3, 0};
      return kCycle[next++ % 4];
    }
    return kStartColumn - 1;
  };
}

struct Checkpoint {
  int frame;
  std::int32_t score;
  std::int32_t timeLeft;
  std::int32_t playerX;
  std::int32_t tint;
};

TEST(Replay, AWholeGameThenEscAndPartOfASecondGame) {
  support::ResetProgram();
  std::string error;
  const auto keys = keyscript::Read(std::string(REPLAY_DIR) + "/replay.keys", &error);
  ASSERT_TRUE(keys.has_value()) << error;
  support::ScriptKeys(*keys);
  ScriptCyclingKindsOnTheStartColumn();
  const std::vector<GameState> states = support::PlayFrames(7400);
  ASSERT_EQ(states.size(), 7400u);

  // Fifteen full cycles of catches (+60 each) after the uncatchable first
  // one, less the falls missed while the star stood one column to the right
  // (frames 1000 to 1416), plus the catches of the cycle cut short by the
  // end of the game.
  const std::vector<Checkpoint> checkpoints{
      {6148, 870, 1, 320, 25},   // the last frame of the first game
      {6149, 870, 0, 320, 25},   // game over
      {6299, 870, 0, 320, 25},   // nothing changes while game over is shown
      {6300, 0, 3600, 320, 25},  // Esc
      {6400, 0, 3599, 320, 25},  // the second game's first frame
      {7399, 70, 2600, 288, 5},
  };
  for (const Checkpoint& c : checkpoints) {
    const GameState& s = states[c.frame];
    EXPECT_EQ(s.score, c.score) << "frame " << c.frame;
    EXPECT_EQ(s.timeLeft, c.timeLeft) << "frame " << c.frame;
    EXPECT_EQ(s.playerX, c.playerX) << "frame " << c.frame;
    EXPECT_EQ(s.tint, c.tint) << "frame " << c.frame;
  }
  const auto texts = support::TextsOfFrame(6149);
  EXPECT_NE(std::find(texts.begin(), texts.end(), "SCORE:870"), texts.end());
  EXPECT_EQ(screen, Screen::Game);
  // Any change to what is drawn, in what order, or to the calls the loop
  // makes shows here.
  EXPECT_EQ(testkit::Digest(), 7356616400497178024ull);
}

}  // namespace
