/*
 * Checks single frames of the game: a test builds a GameState, runs GameFrame on it once, then
 * compares the global game and the recorded drawing calls with what the frame should leave.
 * Positions are in pixels, with columns 32 apart and a fall of 5 per frame that ends from y 480.
 * Many tests compare the draws in order, so a font size call counts as much as the text after it.
 * The recording and the game are global, so each test resets them before its first frame.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "game/frame.h"
#include "support.h"

namespace {

using recording::Colour;
using support::FontSize;
using support::Formatted;
using support::ResetProgram;
using support::ScriptRand;

const unsigned int kWhiteValue = Colour(255, 255, 255);

// One GameFrame from the given state, with GetRand giving the values in turn.
void FrameFrom(const GameState& state, std::vector<int> rand = {}) {
  // The reset has to come first, or it would undo the screen, state and random numbers set up for
  // the frame.
  ResetProgram();
  screen = Screen::Game;
  game = state;
  ScriptRand(std::move(rand));
  GameFrame();
}

std::vector<recording::Call> Draws() {
  return recording::CallsOf({"SetFontSize", "DrawString", "DrawFormatString"});
}

int CountText(const std::string& text) {
  const auto draws = Draws();
  return static_cast<int>(
      std::count_if(draws.begin(), draws.end(), [&](auto& c) { return c.text == text; }));
}

// Indexed by the number of the ShapeKind, like GameState::shapes: 0 is the circle, 3 the upward
// triangle.
const char* const kGlyphs[] = {"●", "■", "▼", "▲"};

int SymbolsDrawn() {
  int n = 0;
  for (const char* glyph : kGlyphs) {
    n += CountText(glyph);
  }
  return n;
}

// The other kinds keep their default places, so only the given one is set up to fall.
GameState Falling(ShapeKind kind, std::int32_t x, std::int32_t y) {
  GameState state;
  state.currentKind = kind;
  state.shapes[static_cast<int>(kind)] = {x, y};
  return state;
}

TEST(GameFrame, AFinishedFallDrawsTheKindFirstThenTheColumn) {
  // At y 480 the fall is over, so this frame resets it instead of moving it. The 3 picks
  // UpTriangle, and the 5 gives x = (5 + 1) * 32 = 192.
  FrameFrom(Falling(ShapeKind::Square, 64, 480), {3, 5});
  const auto rands = recording::CallsOf({"GetRand"});
  ASSERT_EQ(rands.size(), 2u);
  EXPECT_EQ(rands[0].args, std::vector<int>{3});
  EXPECT_EQ(rands[1].args, std::vector<int>{18});
  EXPECT_EQ(game.currentKind, ShapeKind::UpTriangle);
  // The column is the finished kind's, for its next fall.
  EXPECT_EQ(game.shapes[1], (FallingShape{192, 0}));
}

// The kinds are handled in the order of their numbers within a frame. A new kind with a higher
// number than the ending one is still to come and falls at once; a lower or equal one has had its
// turn and waits for the next frame.
TEST(GameFrame, ANewKindAboveTheOldOneStartsInTheSameFrame) {
  struct Case {
    ShapeKind ending;
    int newKind;
    bool startsNow;
  };
  for (Case c : {Case{ShapeKind::Circle, 1, true}, Case{ShapeKind::Square, 3, true},
                 Case{ShapeKind::Square, 1, false}, Case{ShapeKind::DownTriangle, 0, false},
                 Case{ShapeKind::UpTriangle, 3, false}}) {
    GameState state = Falling(c.ending, 64, 480);
    // 96 is a column where symbols are shown, so a missing glyph can only mean that the kind did
    // not start.
    state.shapes[c.newKind].x = 96;
    FrameFrom(state, {c.newKind, 0});
    const std::string name =
        std::to_string(static_cast<int>(c.ending)) + " then " + std::to_string(c.newKind);
    // A kind that started has been drawn at y 0 and then moved to 5.
    EXPECT_EQ(game.shapes[c.newKind].y, c.startsNow ? 5 : 0) << name;
    const auto draws = Draws();
    const bool drawnAtTop = std::any_of(draws.begin(), draws.end(), [&](auto& d) {
      return d.text == kGlyphs[c.newKind] && d.args[0] == 96 && d.args[1] == 0;
    });
    EXPECT_EQ(drawnAtTop, c.startsNow) << name;
  }
}

TEST(GameFrame, OnlyTheCurrentKindFalls) {
  GameState state = Falling(ShapeKind::DownTriangle, 96, 100);
  // Both waiting kinds stand on visible columns, so their y staying 0 shows that they did not
  // fall.
  state.shapes[0] = {160, 0};
  state.shapes[3] = {224, 0};
  FrameFrom(state);
  EXPECT_EQ(game.shapes[2].y, 105);
  EXPECT_EQ(game.shapes[0].y, 0);
  EXPECT_EQ(game.shapes[3].y, 0);
  EXPECT_EQ(recording::CountOf("GetRand"), 0);
}

TEST(GameFrame, ASymbolIsDrawnAtItsPlaceBeforeTheFrameMovesIt) {
  for (std::int32_t x : {0, 32, 576, 608}) {
    FrameFrom(Falling(ShapeKind::Circle, x, 200));
    // The outermost columns, 0 and 608, hide the symbol, yet it falls there all the same.
    const bool shown = x != 0 && x != 608;
    EXPECT_EQ(SymbolsDrawn(), shown ? 1 : 0) << "x " << x;
    if (shown) {
      const auto draws = Draws();
      ASSERT_GE(draws.size(), 2u);
      EXPECT_EQ(draws[0], FontSize(32));
      EXPECT_EQ(draws[1], Formatted(x, 200, "●", Colour(255, 0, 0), "%s"));
    }
    EXPECT_EQ(game.shapes[0].y, 205);
  }
}

TEST(GameFrame, TheFirstFallAfterStartIsAnUncatchableCircle) {
  ResetProgram();
  screen = Screen::Game;
  game.playerX = 32;  // even where the star stands on a wall's neighbour
  // 97 frames are one whole fall: 96 steps of 5 bring y from 0 to 480, and one more frame ends it
  // and draws the next kind and column.
  const auto states = support::PlayFrames(97);
  for (int frame = 0; frame < 97; ++frame) {
    const auto draws = support::DrawsOfFrame(frame);
    EXPECT_TRUE(std::none_of(draws.begin(), draws.end(), [](auto& d) { return d.text == "●"; }))
        << frame;
  }
  EXPECT_EQ(states[95].shapes[0].y, 480);
  EXPECT_EQ(states[96].shapes[0].y, 0);
  EXPECT_EQ(recording::CountOf("GetRand"), 2);  // only at the end of the 97th frame
  EXPECT_EQ(states.back().score, 0);
}

// One catch: the tint before and after it, the points it adds and the text that pops up.
struct CatchCase {
  ShapeKind kind;
  std::int32_t tintBefore;
  std::int32_t tintAfter;
  std::int32_t points;
  const char* popup;
};

// A shift that would take the tint out of 0 to 255 is left out whole, not cut to the bound: a
// circle takes 10 off, so 10 becomes 0 but 5 stays 5, and an upward triangle adds 30, so 225
// becomes 255 but 240 stays 240.
TEST(GameFrame, ACatchScoresShowsItsPopupAndShiftsTheTintWithinBounds) {
  const std::vector<CatchCase> cases{
      {ShapeKind::Circle, 255, 245, 10, "+10"},      {ShapeKind::Circle, 10, 0, 10, "+10"},
      {ShapeKind::Circle, 5, 5, 10, "+10"},          {ShapeKind::Square, 30, 0, 30, "+30"},
      {ShapeKind::Square, 29, 29, 30, "+30"},        {ShapeKind::DownTriangle, 255, 205, 50, "+50"},
      {ShapeKind::DownTriangle, 49, 49, 50, "+50"},  {ShapeKind::UpTriangle, 0, 30, -30, "-30"},
      {ShapeKind::UpTriangle, 225, 255, -30, "-30"}, {ShapeKind::UpTriangle, 240, 240, -30, "-30"},
  };
  for (const CatchCase& c : cases) {
    // One step above the bottom line: this frame moves the symbol from 475 to 480, where the star
    // can catch it.
    GameState state = Falling(c.kind, 320, 475);
    state.playerX = 320;
    state.tint = c.tintBefore;
    state.score = 100;
    FrameFrom(state);
    const std::string name = std::string(c.popup) + " at tint " + std::to_string(c.tintBefore);
    EXPECT_EQ(game.score, 100 + c.points) << name;
    EXPECT_EQ(game.tint, c.tintAfter) << name;
    const auto draws = Draws();
    const auto popup =
        std::find_if(draws.begin(), draws.end(), [&](auto& d) { return d.text == c.popup; });
    ASSERT_NE(popup, draws.end()) << name;
    // The popup stands 16 to the right of the star's x and 32 above its y: 320 + 16 and 448 - 32.
    EXPECT_EQ(*popup, Formatted(336, 416, c.popup, kWhiteValue, "%s")) << name;
    EXPECT_EQ(*(popup - 1), FontSize(14)) << name;
    // The star that follows shows the new tint.
    EXPECT_EQ(*(popup + 2), Formatted(320, 448, "★", Colour(255, 255, c.tintAfter), "%s")) << name;

    // The next frame ends the fall: no second catch, no popup.
    recording::Reset();
    // Only the recording was cleared, so this frame goes on from the caught symbol at y 480.
    GameFrame();
    EXPECT_EQ(game.score, 100 + c.points) << name;
    EXPECT_EQ(CountText(c.popup), 0) << name;
  }
}

TEST(GameFrame, OnlyAStarExactlyOnTheColumnCatches) {
  // 318 and 322 are one step of a move away from the column, 288 and 352 a whole column.
  for (std::int32_t playerX : {318, 322, 288, 352}) {
    GameState state = Falling(ShapeKind::Square, 320, 475);
    state.playerX = playerX;
    FrameFrom(state);
    EXPECT_EQ(game.score, 0) << playerX;
    EXPECT_EQ(game.tint, 255) << playerX;
  }
}

// The last field counts single frames, the middle one hundreds and the first one 6000s: 6150 = 1 *
// 6000 + 1 * 100 + 50 reads 1:01:50.
TEST(GameFrame, TheTimeTextShowsItsThreeFields) {
  const std::vector<std::pair<std::int32_t, const char*>> cases{
      {6150, "残り時間:【1:01:50】"}, {3600, "残り時間:【0:36:00】"},
      {6000, "残り時間:【1:00:00】"}, {99, "残り時間:【0:00:99】"},
      {1, "残り時間:【0:00:01】"},    {0, "残り時間:【0:00:00】"},
  };
  for (auto [timeLeft, text] : cases) {
    GameState state;
    state.timeLeft = timeLeft;
    FrameFrom(state);
    EXPECT_EQ(CountText(text), 1) << timeLeft;
  }
}

// The expected marks in drawing order: the bottom row of 20, then 20 pairs of a left and a right
// mark. The left mark of a pair sits 32 lower than the right one, so the first pair is at y 35 and
// y 3.
std::vector<recording::Call> Border() {
  std::vector<recording::Call> marks;
  for (int x = 30; x < 640; x += 32) {
    marks.push_back(Formatted(x, 465, "+", kWhiteValue, "+"));
  }
  for (int v = 3; v < 640; v += 32) {
    marks.push_back(Formatted(15, v + 32, "+", kWhiteValue, "+"));
    marks.push_back(Formatted(620, v, "+", kWhiteValue, "+"));
  }
  return marks;
}

// The border sets no font size of its own, so the 18 set here holds for its marks too.
std::vector<recording::Call> Hud(std::int32_t score, const char* time) {
  return {FontSize(18),
          Formatted(0, 0, "スコア:" + std::to_string(score), kWhiteValue, "スコア:%d"),
          Formatted(0, 20, time, kWhiteValue, "残り時間:【%d:%02d:%02d】")};
}

// With timeLeft at 1 the frame still drops, catches and scores, and draws the time as 1. It then
// counts down to 0 and draws the game over texts in the same frame.
TEST(GameFrame, TheLastFrameOfAGameStillCountsAndAlreadyShowsGameOver) {
  GameState state = Falling(ShapeKind::UpTriangle, 320, 475);
  state.playerX = 320;
  state.timeLeft = 1;
  state.tint = 0;
  FrameFrom(state);
  std::vector<recording::Call> expected{
      FontSize(32), Formatted(320, 475, "▲", Colour(0, 0, 255), "%s"),
      FontSize(14), Formatted(336, 416, "-30", kWhiteValue, "%s"),
      FontSize(32), Formatted(320, 448, "★", Colour(255, 255, 30), "%s"),
  };
  for (auto& call : Hud(-30, "残り時間:【0:00:01】")) {
    expected.push_back(call);
  }
  for (auto& call : Border()) {
    expected.push_back(call);
  }
  // The black copy covers the white score; the big score is (255 - tint, 0, 255).
  expected.push_back(FontSize(18));
  expected.push_back(Formatted(0, 0, "スコア:-30", Colour(0, 0, 0), "スコア:%d"));
  expected.push_back({"DrawString", {100, 100, static_cast<int>(kWhiteValue), 0}, "GAME OVER!"});
  // The catch has already raised the tint from 0 to 30, hence the red of 255 - 30 = 225.
  expected.push_back(Formatted(100, 150, "SCORE:-30", Colour(225, 0, 255), "SCORE:%d"));
  EXPECT_EQ(Draws(), expected);
  EXPECT_EQ(game.timeLeft, 0);
  EXPECT_EQ(game.score, -30);
}

// A running game would take 475 to 480 and catch it, and would reset 480 to 0 and draw a new kind.
// With no time left, y keeps its value in both cases.
TEST(GameFrame, AfterGameOverNothingFallsOrIsCaughtAndTheTimeReadsZero) {
  for (std::int32_t y : {475, 480}) {  // about to land, or left on the bottom line
    GameState state = Falling(ShapeKind::Square, 320, y);
    state.playerX = 320;
    state.timeLeft = 0;
    FrameFrom(state);
    EXPECT_EQ(game.shapes[1].y, y);
    EXPECT_EQ(game.score, 0);
    EXPECT_EQ(SymbolsDrawn(), 0);
    EXPECT_EQ(CountText("残り時間:【0:00:00】"), 1);
    EXPECT_EQ(CountText("GAME OVER!"), 1);
    EXPECT_EQ(game.timeLeft, 0);
  }
}

TEST(GameFrame, TheGameOverScoreColourFollowsTheTint) {
  for (auto [tint, red] : std::vector<std::pair<int, int>>{{255, 0}, {0, 255}, {100, 155}}) {
    GameState state;
    state.timeLeft = 0;
    state.tint = tint;
    FrameFrom(state);
    const auto draws = Draws();
    EXPECT_EQ(draws.back(), Formatted(100, 150, "SCORE:0", Colour(red, 0, 255), "SCORE:%d"));
  }
}

// The star's colour is (255, 255, tint), so the default tint of 255 makes it white. The default
// circle is on a column that is not shown, which is why no symbol is expected.
TEST(GameFrame, ARunningFrameDrawsStarScoreTimeAndBorderOnly) {
  GameState state;
  state.score = 40;
  state.timeLeft = 3600;
  FrameFrom(state);
  std::vector<recording::Call> expected{FontSize(32), Formatted(320, 448, "★", kWhiteValue, "%s")};
  for (auto& call : Hud(40, "残り時間:【0:36:00】")) {
    expected.push_back(call);
  }
  for (auto& call : Border()) {
    expected.push_back(call);
  }
  EXPECT_EQ(Draws(), expected);
  EXPECT_EQ(game.timeLeft, 3599);
}

}  // namespace
