// The rules the program keeps in every frame, checked from one frame's end
// to the next. A broken rule is reported with the frame it broke in.
#pragma once

#include <algorithm>
#include <array>
#include <functional>
#include <limits>
#include <memory>
#include <string>

#include "game/state.h"
#include "platform/game_kit.h"
#include "recording_kit/recording_kit.h"
#include "screens/menu.h"
#include "shared/loop_state.h"

namespace invariants {

// The game's rules stated again, apart from the code that keeps them, so
// that a frame is checked against what must happen in it and not only
// against what may.

// Per kind: the points of a catch, and the change of the star's blue it
// makes when the result stays within 0..255.
constexpr std::array<std::int32_t, kShapeKindCount> kPoints{10, 30, 50, -30};
constexpr std::array<std::int32_t, kShapeKindCount> kTintChanges{-10, -30, -50, 30};
constexpr std::int32_t kTintMax = 255;
// A fall moves its symbol 5 pixels a frame from y 0; it can be caught only
// in the one frame in which its top stands on this line.
constexpr std::int32_t kFallStepPx = 5;
constexpr std::int32_t kCatchY = 480;

struct Snapshot {
  Screen screen;
  MenuCursor cursor;
  GameState game;
  std::array<std::int32_t, kScanCodeCount> holds;
};

inline Snapshot Take() {
  return {screen, cursor, game, KeyHoldFrames};
}

inline std::string NameOf(Screen s) {
  switch (s) {
    case Screen::Menu:
      return "the menu";
    case Screen::Game:
      return "the game";
    case Screen::Tutorial:
      return "the tutorial";
  }
  return "screen " + std::to_string(static_cast<int>(s));
}

// The screen after a frame, from the screen before it and the frame's keys:
// Enter pressed in this frame on the menu enters the entry the cursor points
// at (as the frame left it), Esc down in the game or on the tutorial page
// goes back to the menu, and nothing else changes the screen.
inline Screen ScreenAfter(const Snapshot& before, const Snapshot& after) {
  switch (before.screen) {
    case Screen::Menu:
      if (after.holds[kScanReturn] == 1) {
        return after.cursor == 0 ? Screen::Game : Screen::Tutorial;
      }
      return Screen::Menu;
    case Screen::Game:
    case Screen::Tutorial:
      return after.holds[kScanEscape] > 0 ? Screen::Menu : before.screen;
  }
  return before.screen;
}

// The cursor after a frame: on the menu, Down and Up pressed in this frame
// each move it to the other entry.
inline MenuCursor CursorAfter(const Snapshot& before, const Snapshot& after) {
  if (before.screen != Screen::Menu) {
    return before.cursor;
  }
  const int moves = (after.holds[kScanDown] == 1) + (after.holds[kScanUp] == 1);
  return moves == 1 ? 1 - before.cursor : before.cursor;
}

// Whether the frame's draw step was the game's, which is its clock: the
// input step chooses the screen, and the screen it chose is drawn.
inline bool GameDrawn(const Snapshot& after) {
  return after.screen == Screen::Game;
}

// The kinds caught in the frame: in a frame the game draws with time left,
// each kind whose fall has just brought it onto the catch line in the
// star's column.
inline std::array<bool, kShapeKindCount> Caught(const Snapshot& before, const Snapshot& after) {
  std::array<bool, kShapeKindCount> caught{};
  if (!GameDrawn(after) || before.game.timeLeft <= 0) {
    return caught;
  }
  for (int k = 0; k < kShapeKindCount; ++k) {
    const FallingShape& shape = after.game.shapes[k];
    caught[k] = shape.y == kCatchY && before.game.shapes[k].y == kCatchY - kFallStepPx &&
                shape.x == after.game.playerX;
  }
  return caught;
}

// What is wrong with the step from before to after (one frame), or nothing.
inline std::string Broken(const Snapshot& before, const Snapshot& after) {
  const GameState& g = after.game;
  const Screen screenWanted = ScreenAfter(before, after);
  if (after.screen != screenWanted) {
    return "the screen went from " + NameOf(before.screen) + " to " + NameOf(after.screen) +
           ", not " + NameOf(screenWanted);
  }
  if (after.cursor != CursorAfter(before, after)) {
    return "the cursor went from " + std::to_string(before.cursor) + " to " +
           std::to_string(after.cursor);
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
  // Esc from the game starts the next game afresh; otherwise the score and
  // the star's colour change exactly by the frame's catches, and the time
  // runs down by a frame in each frame the game draws.
  std::int32_t score = before.game.score;
  std::int32_t tint = before.game.tint;
  std::int32_t timeLeft = before.game.timeLeft;
  if (before.screen == Screen::Game && after.screen == Screen::Menu) {
    score = 0;
    timeLeft = kGameAfterEscFrames;
  } else if (GameDrawn(after)) {
    const auto caught = Caught(before, after);
    for (int k = 0; k < kShapeKindCount; ++k) {
      if (caught[k]) {
        score += kPoints[k];
        const std::int32_t tinted = tint + kTintChanges[k];
        tint = tinted >= 0 && tinted <= kTintMax ? tinted : tint;
      }
    }
    timeLeft = std::max(timeLeft - 1, 0);
  }
  if (g.score != score) {
    return "the score went from " + std::to_string(before.game.score) + " to " +
           std::to_string(g.score) + ", not " + std::to_string(score);
  }
  if (g.tint != tint) {
    return "the star's blue went from " + std::to_string(before.game.tint) + " to " +
           std::to_string(g.tint) + ", not " + std::to_string(tint);
  }
  if (g.timeLeft != timeLeft) {
    return "the time left went from " + std::to_string(before.game.timeLeft) + " to " +
           std::to_string(g.timeLeft) + ", not " + std::to_string(timeLeft);
  }
  // The game's clock moves the falling kind in each frame the game draws
  // with time left, and nothing falls in any other frame. One kind falls at
  // a time; the kind whose fall ends goes back to the top.
  int falling = 0;
  int ended = 0;
  for (int k = 0; k < kShapeKindCount; ++k) {
    const std::int32_t from = before.game.shapes[k].y;
    const std::int32_t to = g.shapes[k].y;
    if (to == from + kFallStepPx) {
      ++falling;
    } else if (to == 0 && from > kCatchY - kFallStepPx) {
      ++ended;
    } else if (to != from) {
      return "kind " + std::to_string(k) + " went from y " + std::to_string(from) + " to " +
             std::to_string(to);
    }
  }
  if (falling > 1) {
    return std::to_string(falling) + " kinds fell in one frame";
  }
  const bool clockRuns = GameDrawn(after) && before.game.timeLeft > 0;
  if (clockRuns != (falling + ended > 0)) {
    return clockRuns ? "nothing fell in a frame of the game" : "a symbol fell outside the game";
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

// Checks the rules after every frame of a run on the recording kit: onFrame gets
// the frame, the states before and after it, and what broke (empty if
// nothing).
using FrameCheck = std::function<void(int frame, const Snapshot& before, const Snapshot& after,
                                      const std::string& broken)>;

inline void CheckEveryFrame(recording::Script& script, FrameCheck onFrame) {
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
