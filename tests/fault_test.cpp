// Every kit call that can fail, made to fail at its places in the loop, on
// every screen. The loop's own calls end the run there; the drawing calls'
// and the snapshot's results are not the program's to examine, so a failure
// of theirs changes nothing.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "support.h"

namespace {

using support::DrawsOfFrame;
using support::ResetProgram;

constexpr int kFrames = 6;
constexpr int kFailingFrame = 3;

struct Place {
  const char* name;
  Screen screen;
};

const Place kScreens[] = {
    {"menu", Screen::Menu}, {"tutorial", Screen::Tutorial}, {"game", Screen::Game}};

void StartOn(Screen where) {
  ResetProgram();
  screen = where;
  support::ScriptKeys({{0, {kScanLeft}}});  // the star walks; nothing leaves the screen
  support::ScriptRand({3, 5, 1, 17});
}

// The number of calls of op made before frame `frame` begins, counting the
// presentation before the first frame.
int CallsBeforeFrame(const std::string& op, int frame) {
  int count = 0;
  int current = -1;
  for (const recording::Call& call : recording::Calls()) {
    current += call.op == "ProcessMessage";
    if (current >= frame) {
      break;
    }
    count += call.op == op;
  }
  return count;
}

TEST(Faults, ALoopCallFailingEndsTheRunThereWithNothingDrawnAfter) {
  for (const Place& place : kScreens) {
    for (const char* op : {"ProcessMessage", "ClearDrawScreen", "ScreenFlip"}) {
      SCOPED_TRACE(std::string(op) + " on the " + place.name);
      StartOn(place.screen);
      recording::RunFrames(kFrames);
      const int failing = CallsBeforeFrame(op, kFailingFrame) + 1;

      StartOn(place.screen);
      recording::ScriptFor().failAt[op] = failing;
      EXPECT_EQ(WinMain(nullptr, nullptr, nullptr, 0), 0);
      const auto& calls = recording::Calls();
      const auto failed = std::find_if(calls.begin(), calls.end(), [&](const recording::Call& c) {
        return c.op == op && c.result == -1;
      });
      ASSERT_NE(failed, calls.end());
      ASSERT_EQ(calls.end() - failed, 2) << "calls after the failure";
      EXPECT_EQ((failed + 1)->op, "DxLib_End");
      EXPECT_EQ(recording::CountOf("DxLib_End"), 1);
      EXPECT_EQ(recording::CountOf("ProcessMessage"), kFailingFrame + 1);
    }
  }
}

// The drawing and snapshot calls each screen makes in a frame of play. The
// game draws its texts formatted: its one DrawString waits for game over.
const std::map<Screen, std::set<std::string, std::less<>>> kCallsMade{
    {Screen::Menu, {"GetHitKeyStateAll", "SetFontSize", "DrawString"}},
    {Screen::Tutorial, {"GetHitKeyStateAll", "SetFontSize", "DrawString"}},
    {Screen::Game, {"GetHitKeyStateAll", "SetFontSize", "DrawFormatString"}},
};

TEST(Faults, ADrawingOrSnapshotCallFailingChangesNothing) {
  for (const Place& place : kScreens) {
    for (const char* op : {"GetHitKeyStateAll", "SetFontSize", "DrawString", "DrawFormatString"}) {
      SCOPED_TRACE(std::string(op) + " on the " + place.name);
      StartOn(place.screen);
      recording::RunFrames(kFrames);
      const int before = CallsBeforeFrame(op, kFailingFrame);
      const bool made = CallsBeforeFrame(op, kFailingFrame + 1) > before;
      EXPECT_EQ(made, kCallsMade.at(place.screen).contains(op))
          << "the frame " << (made ? "makes" : "no longer makes") << " this call";
      if (!made) {
        continue;  // nothing to fail
      }
      std::vector<std::vector<recording::Call>> frames;
      for (int frame = 0; frame < kFrames; ++frame) {
        frames.push_back(DrawsOfFrame(frame));
      }
      const GameState after = game;

      StartOn(place.screen);
      recording::ScriptFor().failAt[op] = before + 1;
      EXPECT_EQ(recording::RunFrames(kFrames), 0);
      for (int frame = 0; frame < kFrames; ++frame) {
        auto draws = DrawsOfFrame(frame);
        for (auto& call : draws) {
          call.result = 0;  // the one failed call aside, the same calls
        }
        EXPECT_EQ(draws, frames[frame]) << "frame " << frame;
      }
      EXPECT_EQ(game, after);
      EXPECT_EQ(recording::CountOf("DxLib_End"), 1);
    }
  }
}

}  // namespace
