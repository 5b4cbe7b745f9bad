// Order matters here twice over: later drawing lies on top of earlier
// drawing, and the two GetRand calls of a finished fall (kind first, column
// second) must come in the same order for a given random sequence to replay.
#include "game/frame.h"

#include <array>

#include "platform/game_kit.h"
#include "shared/rgb.h"

namespace {

struct KindInfo {
  const char* glyph;
  Rgb colour;
  std::int32_t points;
  const char* popup;
  std::int32_t tintChange;  // applied on a catch only if tint stays within 0..255
};

// Indexed by ShapeKind.
constexpr std::array<KindInfo, kShapeKindCount> kKinds{{
    {"●", {255, 0, 0}, +10, "+10", -10},
    {"■", {0, 255, 0}, +30, "+30", -30},
    {"▼", {0, 0, 255}, +50, "+50", -50},
    {"▲", {0, 0, 255}, -30, "-30", +30},
}};

constexpr std::int32_t kTintMax = 255;

constexpr std::int32_t kFallSpeedPxPerFrame = 5;
// A fall visits y = 0, 5, ..., 480 and ends when it passes this line, so the
// symbol stands exactly on it in one frame only: the one frame of its fall in
// which it can be caught.
constexpr std::int32_t kBottomY = kScreenHeightPx;
// Column 19 lies behind the right wall and x 0 marks a kind whose first fall
// has not ended; neither is drawn.
constexpr std::int32_t kUnplacedX = 0;
constexpr std::int32_t kRightWallX = (kColumnCount - 1) * kColumnWidthPx;
// GetRand(18) + 1 picks one of columns 1 to 19.
constexpr int kLastFallColumnIndex = 18;

constexpr int kShapeFontSizePx = 32;
constexpr int kPopupFontSizePx = 14;
constexpr int kHudFontSizePx = 18;

constexpr int kStarY = 448;
constexpr int kPopupDx = 16;
constexpr int kPopupY = 416;

// The time text shows the frames left in fields of 6000 and 100 frames.
constexpr std::int32_t kTimeMajorFieldFrames = 6000;
constexpr std::int32_t kTimeMinorFieldFrames = 100;

constexpr int kBorderStepPx = 32;
constexpr int kBottomMarkFirstX = 30;
constexpr int kBottomMarkY = 465;
constexpr int kSideMarkFirstV = 3;
constexpr int kLeftMarkX = 15;
constexpr int kLeftMarkDy = 32;
constexpr int kRightMarkX = 620;

const KindInfo& InfoOf(ShapeKind kind) {
  return kKinds[static_cast<int>(kind)];
}

FallingShape& ShapeOf(ShapeKind kind) {
  return game.shapes[static_cast<int>(kind)];
}

constexpr std::array<ShapeKind, kShapeKindCount> kAllKinds{
    ShapeKind::Circle, ShapeKind::Square, ShapeKind::DownTriangle, ShapeKind::UpTriangle};

// Draws the kind's symbol at its current place.
void DrawShape(ShapeKind kind) {
  const KindInfo& info = InfoOf(kind);
  const FallingShape& shape = ShapeOf(kind);
  SetFontSize(kShapeFontSizePx);
  DrawFormatString(shape.x, shape.y, ColorOf(info.colour), "%s", info.glyph);
}

// Only the current kind moves. The kinds are visited in ascending order and
// currentKind is read anew for each, so a new kind greater than the one whose
// fall just ended starts in this same frame (drawn at y 0); a new kind equal
// or smaller starts in the next.
void AdvanceFall() {
  for (ShapeKind kind : kAllKinds) {
    if (game.currentKind != kind) {
      continue;
    }
    FallingShape& shape = ShapeOf(kind);
    if (shape.x != kUnplacedX && shape.x != kRightWallX) {
      DrawShape(kind);
    }
    shape.y += kFallSpeedPxPerFrame;
    if (shape.y > kBottomY) {
      shape.y = 0;
      game.currentKind = static_cast<ShapeKind>(GetRand(kShapeKindCount - 1));
      // The column is this kind's, for its next fall.
      shape.x = (GetRand(kLastFallColumnIndex) + 1) * kColumnWidthPx;
    }
  }
}

void SettleCatches() {
  for (ShapeKind kind : kAllKinds) {
    const FallingShape& shape = ShapeOf(kind);
    if (game.playerX != shape.x || shape.y != kBottomY || game.timeLeft <= 0) {
      continue;
    }
    const KindInfo& info = InfoOf(kind);
    game.score += info.points;
    SetFontSize(kPopupFontSizePx);
    const std::int32_t tint = game.tint + info.tintChange;
    if (tint >= 0 && tint <= kTintMax) {
      game.tint = tint;
    }
    // Drawn in this frame only.
    DrawFormatString(game.playerX + kPopupDx, kPopupY, ColorOf(kWhite), "%s", info.popup);
  }
}

void DrawStar() {
  SetFontSize(kShapeFontSizePx);
  DrawFormatString(game.playerX, kStarY, GetColor(255, 255, game.tint), "%s", "★");
}

void DrawScoreAndTime() {
  SetFontSize(kHudFontSizePx);
  DrawFormatString(0, 0, ColorOf(kWhite), "スコア:%d", game.score);
  DrawFormatString(0, 20, ColorOf(kWhite), "残り時間:【%d:%02d:%02d】",
                   game.timeLeft / kTimeMajorFieldFrames,
                   (game.timeLeft % kTimeMajorFieldFrames) / kTimeMinorFieldFrames,
                   game.timeLeft % kTimeMinorFieldFrames);
}

// Still at the HUD's font size. The side loop runs to the window's width, not
// its height, so its last marks fall below the window.
void DrawBorder() {
  for (int x = kBottomMarkFirstX; x < kScreenWidthPx; x += kBorderStepPx) {
    DrawFormatString(x, kBottomMarkY, ColorOf(kWhite), "+");
  }
  for (int v = kSideMarkFirstV; v < kScreenWidthPx; v += kBorderStepPx) {
    DrawFormatString(kLeftMarkX, v + kLeftMarkDy, ColorOf(kWhite), "+");
    DrawFormatString(kRightMarkX, v, ColorOf(kWhite), "+");
  }
}

// The black copy of the score covers the white one drawn before it, so only
// the big game-over score is left to read.
void DrawGameOver() {
  game.timeLeft = 0;
  SetFontSize(kHudFontSizePx);
  DrawFormatString(0, 0, GetColor(0, 0, 0), "スコア:%d", game.score);
  DrawString(100, 100, "GAME OVER!", ColorOf(kWhite), 0);
  DrawFormatString(100, 150, GetColor(kTintMax - game.tint, 0, 255), "SCORE:%d", game.score);
}

}  // namespace

void GameFrame() {
  if (game.timeLeft > 0) {
    AdvanceFall();
  }
  SettleCatches();
  DrawStar();
  DrawScoreAndTime();
  --game.timeLeft;
  DrawBorder();
  if (game.timeLeft <= 0) {
    DrawGameOver();
  }
}
