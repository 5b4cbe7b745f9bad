/*
 * Plays scripted keys through whole frames and checks how the star moves between columns and what
 * Esc resets. Each test sets a start state with StartOnGame, scripts its keys, then calls
 * PlayFrames, which gives the game's state after each frame. A script entry holds its keys from
 * its frame until the next entry, so an empty entry is a release. A move is 16 steps of 2 pixels,
 * one per frame.
 */
#include <gtest/gtest.h>

#include "support.h"

namespace {

using support::PlayFrames;
using support::ScriptKeys;
using support::StartOnGame;

GameState AtX(std::int32_t x) {
  GameState state;
  state.playerX = x;
  return state;
}

std::vector<std::int32_t> XsOf(const std::vector<GameState>& states) {
  std::vector<std::int32_t> xs;
  for (const GameState& state : states) {
    xs.push_back(state.playerX);
  }
  return xs;
}

TEST(GameInput, TheWallsStopTheStarOnColumnsOneAndEighteen) {
  struct Case {
    std::int32_t x;
    int key;
  };
  // Columns are 32 apart, so 32 is column 1 and 576 is column 18.
  for (Case c : {Case{32, kScanLeft}, Case{576, kScanRight}}) {
    StartOnGame(AtX(c.x));
    ScriptKeys({{0, {c.key}}});
    for (const GameState& state : PlayFrames(5)) {
      EXPECT_EQ(state.playerX, c.x);
      EXPECT_EQ(state.moving, 0);
    }
  }
}

TEST(GameInput, AOneFramePressMovesAWholeColumnOverSixteenFrames) {
  StartOnGame(AtX(320));
  ScriptKeys({{0, {kScanRight}}, {1, {}}});
  const auto states = PlayFrames(20);
  for (int frame = 0; frame < 16; ++frame) {
    // The first step falls in the frame of the press, so frame 0 shows 322 and frame 15 shows 352.
    // moving is still 1 on arrival and drops to 0 a frame later.
    EXPECT_EQ(states[frame].playerX, 322 + 2 * frame) << frame;
    EXPECT_EQ(states[frame].moving, 1) << frame;
  }
  for (int frame = 16; frame < 20; ++frame) {
    EXPECT_EQ(states[frame].playerX, 352) << frame;
    EXPECT_EQ(states[frame].moving, 0) << frame;
  }
}

TEST(GameInput, AReversalMidMoveWaitsForTheNextColumn) {
  StartOnGame(AtX(320));
  // Left is held from frame 5 on, in the middle of the move, and takes effect only after the
  // arrival in frame 15.
  ScriptKeys({{0, {kScanRight}}, {5, {kScanLeft}}});
  const auto xs = XsOf(PlayFrames(18));
  EXPECT_EQ(xs[14], 350);
  EXPECT_EQ(xs[15], 352);  // arrived
  EXPECT_EQ(xs[16], 350);  // and only now turns
  EXPECT_EQ(xs[17], 348);
}

TEST(GameInput, LeftWinsOverRight) {
  StartOnGame(AtX(320));
  ScriptKeys({{0, {kScanLeft, kScanRight}}});
  const auto states = PlayFrames(2);
  EXPECT_EQ(states[1].playerX, 316);
  EXPECT_EQ(states[1].direction, MoveDirection::Left);
}

TEST(GameInput, AHeldKeyWalksColumnAfterColumnToTheWall) {
  StartOnGame(AtX(320));
  ScriptKeys({{0, {kScanRight}}});
  const auto xs = XsOf(PlayFrames(200));
  // 320 + 8 * 32 = 576 after 128 frames, with no frame lost between columns.
  EXPECT_EQ(xs[16 * 8 - 1], 576);  // eight columns without a pause
  EXPECT_EQ(xs.back(), 576);
}

TEST(GameInput, TheStarStillMovesAfterGameOver) {
  GameState over = AtX(320);
  over.timeLeft = 0;
  StartOnGame(over);
  ScriptKeys({{0, {kScanLeft}}});
  const auto states = PlayFrames(16);
  EXPECT_EQ(states.back().playerX, 288);
  EXPECT_EQ(states.back().timeLeft, 0);
}

TEST(GameInput, EscMidMoveLeavesTheStarBetweenColumnsUntilTheGameIsEnteredAgain) {
  GameState state = AtX(320);
  state.score = 90;
  state.tint = 100;
  StartOnGame(state);
  ScriptKeys(
      {{0, {kScanRight}}, {1, {}}, {4, {kScanEscape}}, {5, {}}, {10, {kScanReturn}}, {11, {}}});
  const auto states = PlayFrames(24);
  // Frames 0 to 4 make five steps: 320 + 5 * 2 = 330.
  EXPECT_EQ(states[4].playerX, 330);  // the move advanced in the Esc frame too
  EXPECT_EQ(states[4].score, 0);
  EXPECT_EQ(states[4].timeLeft, kGameAfterEscFrames);
  EXPECT_EQ(states[4].tint, 100);
  for (int frame = 5; frame <= 10; ++frame) {
    EXPECT_EQ(states[frame].playerX, 330) << frame;  // the menu, then the game's first draw
  }
  // The 22 pixels left take 11 frames, 11 to 21, although no direction key is down any more.
  EXPECT_EQ(states[11].playerX, 332);
  EXPECT_EQ(states[20].playerX, 350);
  EXPECT_EQ(states[21].playerX, 352);
  EXPECT_EQ(states[22].playerX, 352);
}

TEST(GameInput, EscPressedOrHeldKeepsEverythingButScoreAndTime) {
  GameState state = AtX(96);
  state.score = -30;
  // With no time left the shape at y 200 does not fall, so the whole state can be compared after
  // the frame.
  state.timeLeft = 0;
  state.tint = 35;
  state.direction = MoveDirection::Left;
  state.currentKind = ShapeKind::UpTriangle;
  state.shapes[3] = {160, 200};
  // Frames Esc has been down before this one: none, or held since before
  // the game was entered, which leaves the game all the same.
  for (std::int32_t heldBefore : {0, 1, 40}) {
    StartOnGame(state);
    KeyHoldFrames[kScanEscape] = heldBefore;
    ScriptKeys({{0, {kScanEscape}}});
    PlayFrames(1);
    GameState expected = state;
    expected.score = 0;
    expected.timeLeft = kGameAfterEscFrames;
    EXPECT_EQ(screen, Screen::Menu) << "Esc held " << heldBefore << " frames before";
    EXPECT_EQ(game, expected) << "Esc held " << heldBefore << " frames before";
  }
}

}  // namespace
