#include "game/state.h"

#include "platform/game_kit.h"
#include "shared/loop_state.h"

GameState game;

namespace {

// Cells 0 and 19 are walls, so the star stands only on columns 1 to 18.
constexpr std::array<std::int32_t, kColumnCount> WallRow{1, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                                         0, 0, 0, 0, 0, 0, 0, 0, 0, 1};

// 1 when the cell next to the star's column, in the game's direction, is a
// wall. Asked only while the star stands on a column.
int IsWallAhead() {
  const std::int32_t column = game.playerX / kColumnWidthPx;
  const std::int32_t next = game.direction == MoveDirection::Left ? column - 1 : column + 1;
  return WallRow[next] == 1 ? 1 : 0;
}

void Move() {
  game.playerX += game.direction == MoveDirection::Right ? kMoveStepPx : -kMoveStepPx;
}

}  // namespace

void GameInput() {
  // Esc leaves the game but not this step: a move under way still advances.
  if (CheckHitKey(kScanEscape) != 0) {
    screen = Screen::Menu;
    game.score = 0;
    game.timeLeft = kGameAfterEscFrames;
  }

  if (game.playerX % kColumnWidthPx != 0) {
    if (game.moving == 1) {
      Move();
    }
    return;
  }

  game.moving = 1;
  if (KeyHoldFrames[kScanLeft] > 0) {
    game.direction = MoveDirection::Left;
  } else if (KeyHoldFrames[kScanRight] > 0) {
    game.direction = MoveDirection::Right;
  } else {
    game.moving = 0;
    return;
  }
  if (IsWallAhead() == 1) {
    game.moving = 0;
    return;
  }
  Move();
}
