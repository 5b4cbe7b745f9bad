// The rules the program keeps in every frame, checked from one frame's end
// to the next. A broken rule is reported with the frame it broke in.
#pragma once

#include <array>
#include <functional>
#include <limits>
#include <memory>
#include <string>

#include "game/state.h"
#include "main/loop.h"
#include "screens/menu.h"
#include "testkit/test_kit.h"

namespace invariants {

constexpr std::array<std::int32_t, kShapeKindCount> kPoints{10, 30, 50, -30};

struct Snapshot {
  Screen screen;
  MenuCursor cursor;
  GameState game;
  std::array<std::int32_t, kScanCodeCount> holds;
};

inline Snapshot Take() {
  return {screen, cursor, game, KeyHoldFrames};
}

// What is wrong with the step from before to after (one frame), or nothing.
inline std::string Broken(const Snapshot& before, const Snapshot& after) {
  const GameState& g = after.game;
  if (after.screen != Screen::Menu && after.screen != Screen::Game &&
      after.screen != Screen::Tutorial) {
    return "screen is " + std::to_string(static_cast<int>(after.screen));
  }
  if (after.cursor != 0 && after.cursor != 1) {
    return "cursor is " + std::to_string(after.cursor);
  }
  if (g.playerX % 2 != 0 || g.playerX < 32 || g.playerX > 576) {
    return "playerX is " + std::to_string(g.playerX);
  }
  if (g.moving == 0 && g.playerX % kColumnWidthPx != 0) {
    return "the star rests between columns at " + std::to_string(g.playerX);
  }
  if (g.tint < 0 || g.tint > 255) {
    return "tint is " + std::to_string(g.tint);
  }
  if (g.timeLeft < 0) {
    return "timeLeft is " + std::to_string(g.timeLeft);
  }
  // The score changes only by a catch, which leaves the kind on the bottom
  // line under the star, or to 0 by Esc.
  const std::int32_t change = g.score - before.game.score;
  if (change != 0) {
    const bool esc = g.score == 0 && after.screen == Screen::Menu &&
                     before.screen == Screen::Game && g.timeLeft == kGameAfterEscFrames;
    bool caught = false;
    for (int k = 0; k < kShapeKindCount; ++k) {
      caught = caught || (g.shapes[k].y == 480 && g.shapes[k].x == g.playerX &&
                          change == kPoints[k] && before.game.timeLeft > 0);
    }
    if (!esc && !caught) {
      return "the score changed by " + std::to_string(change) + " without a catch";
    }
  }
  // One kind falls at a time; the kind whose fall ends goes back to the top.
  int falling = 0;
  for (int k = 0; k < kShapeKindCount; ++k) {
    const std::int32_t from = before.game.shapes[k].y;
    const std::int32_t to = g.shapes[k].y;
    if (to == from + 5) {
      ++falling;
    } else if (to != from && !(to == 0 && from > 475)) {
      return "kind " + std::to_string(k) + " went from y " + std::to_string(from) + " to " +
             std::to_string(to);
    }
  }
  if (falling > 1) {
    return std::to_string(falling) + " kinds fell in one frame";
  }
  for (int k = 0; k < kScanCodeCount; ++k) {
    const std::int32_t was = before.holds[k];
    const std::int32_t is = after.holds[k];
    const bool saturated = was == std::numeric_limits<std::int32_t>::max() && is == was;
    if (is != 0 && is != was + 1 && !saturated) {
      return "key " + std::to_string(k) + " counted " + std::to_string(was) + " then " +
             std::to_string(is);
    }
  }
  return {};
}

// Checks the rules after every frame of a run on the test kit: onFrame gets
// the frame, the states before and after it, and what broke (empty if
// nothing).
using FrameCheck = std::function<void(int frame, const Snapshot& before, const Snapshot& after,
                                      const std::string& broken)>;

inline void CheckEveryFrame(testkit::Script& script, FrameCheck onFrame) {
  // Shared by every copy of the script, so a run in rounds goes on from the
  // last frame of the round before.
  auto before = std::make_shared<Snapshot>(Take());
  script.afterFlip = [onFrame = std::move(onFrame), before](int flips) {
    if (flips < 2) {
      return;  // the presentation before the first frame
    }
    const Snapshot after = Take();
    onFrame(flips - 2, *before, after, Broken(*before, after));
    *before = after;
  };
}

}  // namespace invariants
