/*
 * Runs the whole program on the recording kit with scripted keys and failures, then judges the
 * main loop by the calls it made and the state it left. The tests cover the order of calls in a
 * frame and after a failure, the key hold counts, the switches between screens, and the flag that
 * says a screen stands still. The program's state is global, so a test resets what it relies on
 * before it runs, and sets its own starting values only after that.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

#include "support.h"

namespace {

using support::ResetProgram;
using support::ScriptKeys;
using support::TextsOfFrame;

// The calls that make the loop's skeleton, without the screens' own.
std::vector<std::string> SkeletonOps() {
  std::vector<std::string> ops;
  // Calls outside this list, such as the drawing ones, are dropped, so the expected lists stay the
  // same whatever a screen draws.
  for (const recording::Call& call : recording::CallsOf(
           {"ChangeWindowMode", "DxLib_Init", "SetDrawScreen", "ScreenFlip", "ProcessMessage",
            "ClearDrawScreen", "GetHitKeyStateAll", "DxLib_End"})) {
    ops.push_back(call.op);
  }
  return ops;
}

// One scripted failure: the call numbered call of op fails, counting from 1, and skeleton is the
// full list of loop calls expected in that run.
struct FailureCase {
  const char* op;
  int call;
  std::vector<std::string> skeleton;
};

// This flip comes before the first frame, so flip 1 belongs to the start and flip 2 ends frame 0.
const std::vector<std::string> kStart{"ChangeWindowMode", "DxLib_Init", "SetDrawScreen",
                                      "ScreenFlip"};
const std::vector<std::string> kFrame{"ProcessMessage", "ClearDrawScreen", "GetHitKeyStateAll",
                                      "ScreenFlip"};

std::vector<std::string> Join(std::vector<std::vector<std::string>> parts) {
  std::vector<std::string> all;
  for (auto& part : parts) {
    all.insert(all.end(), part.begin(), part.end());
  }
  return all;
}

TEST(FrameLoop, EveryFailureEndsTheRunAtItsStep) {
  // DxLib_End is expected only once DxLib_Init has succeeded, so the first two cases end without
  // it. A failure in a later frame follows whole frames: when the third ClearDrawScreen fails, the
  // start and two full frames come first, then ProcessMessage, the failing call and DxLib_End.
  const std::vector<FailureCase> cases{
      {"ChangeWindowMode", 1, {"ChangeWindowMode"}},
      {"DxLib_Init", 1, {"ChangeWindowMode", "DxLib_Init"}},
      {"SetDrawScreen", 1, {"ChangeWindowMode", "DxLib_Init", "SetDrawScreen", "DxLib_End"}},
      {"ScreenFlip", 1, Join({kStart, {"DxLib_End"}})},
      {"ProcessMessage", 1, Join({kStart, {"ProcessMessage", "DxLib_End"}})},
      {"ClearDrawScreen", 1, Join({kStart, {"ProcessMessage", "ClearDrawScreen", "DxLib_End"}})},
      {"ScreenFlip", 2, Join({kStart, kFrame, {"DxLib_End"}})},
      {"ClearDrawScreen", 3,
       Join({kStart, kFrame, kFrame, {"ProcessMessage", "ClearDrawScreen", "DxLib_End"}})},
      {"ProcessMessage", 3, Join({kStart, kFrame, kFrame, {"ProcessMessage", "DxLib_End"}})},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(std::string(c.op) + " #" + std::to_string(c.call));
    ResetProgram();
    recording::ScriptFor().failAt[c.op] = c.call;
    // The exit code is 0 even when a step failed; only the recorded calls tell the cases apart.
    EXPECT_EQ(WinMain(nullptr, nullptr, nullptr, 0), 0);
    EXPECT_EQ(SkeletonOps(), c.skeleton);
  }
}

TEST(FrameLoop, StartsInWindowedModeOnTheBackBufferAndClearsAllOfIt) {
  ResetProgram();
  recording::RunFrames(1);
  EXPECT_EQ(recording::CallsOf({"ChangeWindowMode"}).at(0).args, std::vector<int>{1});
  EXPECT_EQ(recording::CallsOf({"SetDrawScreen"}).at(0).args, std::vector<int>{DX_SCREEN_BACK});
  // A null rectangle: no arguments.
  EXPECT_EQ(recording::CallsOf({"ClearDrawScreen"}).at(0).args, std::vector<int>{});
}

TEST(FrameLoop, AFrameDrawsBetweenItsKeyboardSnapshotAndItsFlip) {
  ResetProgram();
  recording::RunFrames(1);
  const auto& calls = recording::Calls();
  // Gives the index of the first call of op, or the number of calls if there is none.
  const auto at = [&](const std::string& op) {
    return std::find_if(calls.begin(), calls.end(),
                        [&](const recording::Call& c) { return c.op == op; }) -
           calls.begin();
  };
  const auto firstDraw = at("DrawString");
  EXPECT_LT(at("GetHitKeyStateAll"), firstDraw);
  EXPECT_EQ(calls.back().op, "DxLib_End");
  // The last flip ends the frame: every draw lies before it.
  const auto lastFlip =
      std::find_if(calls.rbegin(), calls.rend(), [](auto& c) { return c.op == "ScreenFlip"; });
  // The search ran backwards, so the range from rbegin to lastFlip holds just the calls made after
  // the last flip.
  ASSERT_NE(lastFlip, calls.rend());
  EXPECT_TRUE(
      std::none_of(calls.rbegin(), lastFlip, [](auto& c) { return c.op.rfind("Draw", 0) == 0; }));
}

TEST(KeyHoldFrames, CountConsecutiveFramesDownForEveryKey) {
  KeyHoldFrames = {};
  std::array<char, kScanCodeCount> down{};
  down.fill(1);
  std::array<char, kScanCodeCount> up{};
  for (int frame = 0; frame < 3; ++frame) {
    UpdateKeyHoldFrames(down);
  }
  EXPECT_TRUE(std::all_of(KeyHoldFrames.begin(), KeyHoldFrames.end(),
                          [](std::int32_t n) { return n == 3; }));
  // One frame with the key up takes the count from 3 straight to 0; it doesn't count down.
  UpdateKeyHoldFrames(up);
  EXPECT_TRUE(std::all_of(KeyHoldFrames.begin(), KeyHoldFrames.end(),
                          [](std::int32_t n) { return n == 0; }));
  std::array<char, kScanCodeCount> one{};
  one[kScanLeft] = 1;
  UpdateKeyHoldFrames(one);
  EXPECT_EQ(KeyHoldFrames[kScanLeft], 1);
  EXPECT_EQ(KeyHoldFrames[kScanRight], 0);
}

TEST(KeyHoldFrames, StopAtTheLargestValueInsteadOfOverflowing) {
  constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
  KeyHoldFrames = {};
  // Starting one below the limit, the first update reaches it and the second has to stay there.
  KeyHoldFrames[kScanEscape] = kMax - 1;
  std::array<char, kScanCodeCount> snapshot{};
  snapshot[kScanEscape] = 1;
  UpdateKeyHoldFrames(snapshot);
  UpdateKeyHoldFrames(snapshot);
  EXPECT_EQ(KeyHoldFrames[kScanEscape], kMax);
}

TEST(FrameLoop, EnterDrawsTheChosenScreenInTheSameFrame) {
  ResetProgram();
  // A key set holds until the next entry, so Enter stays down in both frames.
  ScriptKeys({{0, {kScanReturn}}});
  recording::RunFrames(2);
  const auto texts = TextsOfFrame(0);
  EXPECT_NE(std::find(texts.begin(), texts.end(), "スコア:0"), texts.end());
  EXPECT_EQ(std::find(texts.begin(), texts.end(), "ゲーム"), texts.end());
  // The game's input step (its Esc test) runs from the next frame on.
  const auto checks = recording::CallsOf({"CheckHitKey", "ScreenFlip"});
  ASSERT_GE(checks.size(), 3u);
  EXPECT_EQ(checks[0].op, "ScreenFlip");  // the first flip, before the first frame
  EXPECT_EQ(checks[1].op, "ScreenFlip");  // frame 0: no CheckHitKey
  EXPECT_EQ(checks[2].op, "CheckHitKey");
}

TEST(FrameLoop, EscOnTheTutorialPageOrInTheGameReturnsToTheMenuInThatFrame) {
  struct Case {
    const char* name;
    MenuCursor entry;
    int openedFrame;  // Enter opens the entry here; Esc is down in the next frame
    support::KeyChanges keys;
  };
  // Esc counts while it is down, not only in the frame it goes down: held
  // through the menu, it still leaves the screen entered meanwhile.
  const support::KeyChanges pressed{{0, {kScanReturn}}, {1, {kScanEscape}}, {2, {}}};
  // Esc is down from frame 0 and does nothing on the menu. Enter joins it in frame 2 and opens the
  // entry, and in frame 3 Esc alone, by then in its fourth frame down, leads back to the menu.
  const support::KeyChanges held{
      {0, {kScanEscape}}, {2, {kScanEscape, kScanReturn}}, {3, {kScanEscape}}, {4, {}}};
  const std::vector<Case> cases{
      {"tutorial, Esc pressed", 1, 0, pressed},
      {"tutorial, Esc held since the menu", 1, 2, held},
      {"game, Esc pressed", 0, 0, pressed},
      {"game, Esc held since the menu", 0, 2, held},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetProgram();
    cursor = c.entry;
    ScriptKeys(c.keys);
    // Covers the frame that opens the entry, the one that leaves it, and one more in which the
    // menu must remain.
    recording::RunFrames(c.openedFrame + 3);
    const auto opened = TextsOfFrame(c.openedFrame);
    if (c.entry == 1) {
      EXPECT_EQ(opened.at(1), "＊遊び方＊");  // drawn once
    } else {
      EXPECT_NE(std::find(opened.begin(), opened.end(), "スコア:0"), opened.end());
      // Leaving the game by Esc also resets it, so the next game starts with no score and its full
      // time.
      EXPECT_EQ(game.score, 0);
      EXPECT_EQ(game.timeLeft, kGameAfterEscFrames);
    }
    EXPECT_EQ(TextsOfFrame(c.openedFrame + 1).at(0), "☆サンプルミニゲーム(p*･ω･)p☆");
    EXPECT_EQ(screen, Screen::Menu);
  }
}

TEST(FrameLoop, EscOnTheMenuChangesNothing) {
  ResetProgram();
  ScriptKeys({{0, {kScanEscape}}});
  recording::RunFrames(2);
  EXPECT_EQ(screen, Screen::Menu);
  EXPECT_EQ(cursor, 0);
  EXPECT_EQ(TextsOfFrame(0), TextsOfFrame(1));
}

// The flag each frame gave SetStillScreenFlag, frame 0 the first.
std::vector<int> StillFlags() {
  std::vector<int> flags;
  for (const recording::Call& call : recording::CallsOf({"SetStillScreenFlag"})) {
    flags.push_back(call.args.at(0));
  }
  return flags;
}

TEST(FrameLoop, AScreenStandsStillWhenNothingOnItRunsAndNoKeyIsHeld) {
  struct Case {
    const char* name;
    Screen start;
    GameState game;
    support::KeyChanges keys;
    std::vector<int> flags;  // one a frame
  };
  constexpr int kKeyNoScreenReads = 0x1E;  // A
  GameState over;
  over.timeLeft = 0;
  GameState overWalking = over;  // two steps from the next column, walking right
  // The first step leaves the star one short of column 11 and the second, in frame 1, brings it
  // there, so the flags are 0 and then 1.
  overWalking.playerX = 11 * kColumnWidthPx - 2 * kMoveStepPx;
  overWalking.moving = 1;
  overWalking.direction = MoveDirection::Right;
  GameState endsNext;
  // Frame 0 takes the time to 1 and frame 1 to 0, so frame 1 is the first that may be flagged
  // still.
  endsNext.timeLeft = 2;
  // A held key keeps the flag at 0 even if no screen reads it: with Down held in frames 1 and 2,
  // the flag is 1 again in frame 3, where the key is up. Left held for one frame after the game is
  // over gives 0 for longer, because the star walks on after the key is let go.
  const std::vector<Case> cases{
      {"menu", Screen::Menu, {}, {}, {1, 1, 1}},
      {"menu, Down held and let go",
       Screen::Menu,
       {},
       {{1, {kScanDown}}, {3, {}}},
       {1, 0, 0, 1, 1}},
      {"menu, a key no screen reads",
       Screen::Menu,
       {},
       {{0, {kKeyNoScreenReads}}, {2, {}}},
       {0, 0, 1}},
      {"menu, Enter opens the game", Screen::Menu, {}, {{1, {kScanReturn}}, {2, {}}}, {1, 0, 0, 0}},
      {"tutorial", Screen::Tutorial, {}, {}, {1, 1}},
      {"game", Screen::Game, {}, {}, {0, 0, 0}},
      {"game, its last frames", Screen::Game, endsNext, {}, {0, 1, 1}},
      {"game over", Screen::Game, over, {}, {1, 1}},
      {"game over, the star still walking", Screen::Game, overWalking, {}, {0, 1, 1}},
      {"game over, Left held", Screen::Game, over, {{0, {kScanLeft}}, {1, {}}}, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetProgram();
    // Set after the reset, which would otherwise undo the case's starting state.
    screen = c.start;
    game = c.game;
    ScriptKeys(c.keys);
    // The check below compares the two frames after a flagged one, so the last flag needs two
    // more: three flags take frames 0 to 4.
    recording::RunFrames(static_cast<int>(c.flags.size()) + 2);
    const std::vector<int> flags = StillFlags();
    ASSERT_EQ(flags.size(), c.flags.size() + 2);
    EXPECT_EQ(std::vector<int>(flags.begin(), flags.end() - 2), c.flags);
    // What the flag promises: from the frame after a still one, every frame
    // draws the same until a key goes down.
    for (std::size_t frame = 0; frame < c.flags.size(); ++frame) {
      // A key down in the next frame may change the picture, so that pair is skipped. In the case
      // with Down, frame 0 is still but Down comes in frame 1, so frames 1 and 2 aren't compared.
      if (flags[frame] == 1 && keyscript::KeysAt(c.keys, static_cast<int>(frame) + 1).empty()) {
        EXPECT_EQ(support::DrawsOfFrame(static_cast<int>(frame) + 1),
                  support::DrawsOfFrame(static_cast<int>(frame) + 2))
            << "after frame " << frame;
      }
    }
  }
}

}  // namespace
