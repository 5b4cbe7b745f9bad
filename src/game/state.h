// The catch game's state, and its input step: Esc back to the menu, and the
// star's walk along the bottom row between the walls.
#pragma once

#include <array>
#include <cstdint>

enum class ShapeKind : std::int32_t { Circle = 0, Square = 1, DownTriangle = 2, UpTriangle = 3 };
constexpr int kShapeKindCount = 4;

// None only until the star's first move.
enum class MoveDirection : std::int32_t { None = 0, Left = 1, Right = 3 };

// The bottom row is a grid of 20 columns of 32 pixels; column i spans x from
// 32 * i to 32 * i + 31.
constexpr int kColumnCount = 20;
constexpr int kColumnWidthPx = 32;

// The first game after start runs longer than every game after an Esc.
constexpr std::int32_t kFirstGameFrames = 6150;
constexpr std::int32_t kGameAfterEscFrames = 3600;

// The star moves 2 pixels a frame, so a move to the next column takes 16
// frames; once begun it always completes.
constexpr std::int32_t kMoveStepPx = 2;

constexpr std::int32_t kStartColumn = 10;

struct FallingShape {
  std::int32_t x = 0;  // column x of the kind's symbol; 0 until its first fall has ended
  std::int32_t y = 0;  // height of the symbol's top edge

  bool operator==(const FallingShape&) const = default;
};

// One record for the whole run. Nothing resets it when the game is entered;
// Esc resets only the score and the time.
struct GameState {
  std::int32_t score = 0;                                // may become negative
  std::int32_t timeLeft = kFirstGameFrames;              // frames left in this game
  std::int32_t playerX = kStartColumn * kColumnWidthPx;  // the star's x
  std::int32_t tint = 255;                               // blue of the star's colour, 0..255
  std::int32_t moving = 0;                               // 1 while a move is under way
  MoveDirection direction = MoveDirection::None;         // of the move under way or the last one
  ShapeKind currentKind = ShapeKind::Circle;             // the kind falling now
  std::array<FallingShape, kShapeKindCount> shapes{};    // indexed by ShapeKind

  bool operator==(const GameState&) const = default;
};

extern GameState game;

// The keys are looked at only while the star stands on a column: a held
// arrow starts a move there (Left wins over Right), and between columns the
// move under way goes on whatever the keys do.
void GameInput();
