#include "platform/core/draw/drawing.h"

#include <span>
#include <utility>

#include "platform/core/draw/glyph_atlas.h"
#include "platform/core/draw/text_rules.h"

namespace kit {
namespace {

// How far ahead the comparison looks for a call again after one that
// differs: far enough for a word that appears or goes, such as the
// popup beside the star.
constexpr std::size_t kLookaheadOps = 16;

constexpr unsigned int kColorMask = 0xFFFFFF;

// Draws the calls in order, each cut to the clip.
void DrawIn(const Picture& canvas, std::span<const DrawOp> ops, const PixelRect& clip) {
  for (const DrawOp& op : ops) {
    const PixelRect cut = Intersection(op.area, clip);
    if (cut.Empty()) {
      continue;
    }
    const std::uint32_t pixel =
        canvas.layout.Pixel(RedOf(op.color), GreenOf(op.color), BlueOf(op.color));
    if (op.glyph != nullptr) {
      DrawGlyph(canvas, *op.glyph, op.inkLeft, op.inkTop, pixel, cut);
    } else {
      FillRect(canvas, cut, pixel);
    }
  }
}

bool StartsWithClear(std::span<const DrawOp> ops) {
  return !ops.empty() && ops.front().glyph == nullptr && ops.front().area == kWholePicture;
}

// The areas of every call not matched by an equal call of the other list,
// matched in order: the two lists' common start and end, and in between
// each call against the next one of the other list, looking a little
// ahead for a call put in or left out.
void AddDifferences(std::span<const DrawOp> before, std::span<const DrawOp> after, Damage& damage) {
  std::size_t start = 0;
  while (start < before.size() && start < after.size() && before[start] == after[start]) {
    ++start;
  }
  std::size_t beforeEnd = before.size();
  std::size_t afterEnd = after.size();
  while (beforeEnd > start && afterEnd > start && before[beforeEnd - 1] == after[afterEnd - 1]) {
    --beforeEnd;
    --afterEnd;
  }
  std::size_t i = start;
  std::size_t j = start;
  while (i < beforeEnd && j < afterEnd) {
    if (before[i] == after[j]) {
      ++i;
      ++j;
      continue;
    }
    std::size_t putIn = 0;
    std::size_t leftOut = 0;
    for (std::size_t k = 1; k <= kLookaheadOps && putIn == 0 && leftOut == 0; ++k) {
      if (j + k < afterEnd && before[i] == after[j + k]) {
        putIn = k;
      } else if (i + k < beforeEnd && before[i + k] == after[j]) {
        leftOut = k;
      }
    }
    if (putIn == 0 && leftOut == 0) {
      damage.Add(before[i++].area);
      damage.Add(after[j++].area);
    }
    for (; putIn > 0; --putIn) {
      damage.Add(after[j++].area);
    }
    for (; leftOut > 0; --leftOut) {
      damage.Add(before[i++].area);
    }
  }
  for (; i < beforeEnd; ++i) {
    damage.Add(before[i].area);
  }
  for (; j < afterEnd; ++j) {
    damage.Add(after[j].area);
  }
}

}  // namespace

FrameDrawing::FrameDrawing(std::function<Picture()> canvas) : canvas_(std::move(canvas)) {
  drawing_.reserve(kMaxOps);
  shown_.reserve(kMaxOps);
}

void FrameDrawing::Fill(const PixelRect& rect, unsigned int color) {
  const PixelRect area = Intersection(rect, kWholePicture);
  if (!area.Empty()) {
    Add(DrawOp{.area = area, .color = color & kColorMask});
  }
}

void FrameDrawing::Glyph(const AtlasGlyph& glyph, int inkLeft, int inkTop, unsigned int color) {
  const PixelRect area = Intersection(
      PixelRect{inkLeft, inkTop, inkLeft + glyph.width, inkTop + glyph.height}, kWholePicture);
  if (!area.Empty()) {
    Add(DrawOp{&glyph, area, inkLeft, inkTop, color & kColorMask});
  }
}

void FrameDrawing::Add(const DrawOp& op) {
  if (drawing_.size() == kMaxOps) {
    DrawThrough();
    stage_ = Stage::kDrawnUnlisted;
  } else {
    drawing_.push_back(op);
  }
  if (stage_ == Stage::kDrawnAndListed || stage_ == Stage::kDrawnUnlisted) {
    DrawIn(canvas_(), std::span(&op, 1), kWholePicture);
  }
}

Picture FrameDrawing::DrawThrough() {
  const Picture canvas = canvas_();
  if (stage_ == Stage::kListed || stage_ == Stage::kListedOverShown) {
    DrawIn(canvas, drawing_, kWholePicture);
    stage_ = Stage::kDrawnAndListed;
  }
  return canvas;
}

Picture FrameDrawing::ReadSoFar() {
  // With nothing drawn yet, the canvas holds what was drawn so far: the
  // last frame, which a frame that does not clear draws over.
  if (drawing_.empty() && (stage_ == Stage::kListed || stage_ == Stage::kListedOverShown)) {
    return canvas_();
  }
  return DrawThrough();
}

Picture FrameDrawing::DrawInSoFar() {
  const Picture canvas = DrawThrough();
  stage_ = Stage::kDrawnUnlisted;
  return canvas;
}

const Damage& FrameDrawing::Finish(const FinishAs& how) {
  damage_.Clear();
  const Ending ending = EndingOf(how);
  switch (ending) {
    case Ending::kDrawnAsItCame:
      ShowDrawnAsItCame(how.showWhole);
      break;
    case Ending::kNothingDrawn:
      break;  // the canvas still holds the last frame: no damage
    case Ending::kDrawnOver:
      DrawOver();
      break;
    case Ending::kDrawnWhole:
      DrawWhole();
      break;
    case Ending::kDifferences:
      DrawDifferences();
      break;
  }
  // This frame becomes the last one shown, and the next is listed over it.
  // A frame that drew nothing leaves the last one shown, its list and what
  // the canvas holds of it as they were.
  if (ending != Ending::kNothingDrawn) {
    stage_ = stage_ != Stage::kDrawnUnlisted && StartsWithClear(drawing_) ? Stage::kListedOverShown
                                                                          : Stage::kListed;
    std::swap(shown_, drawing_);
  }
  drawing_.clear();
  return damage_;
}

FrameDrawing::Ending FrameDrawing::EndingOf(const FinishAs& how) const {
  if (stage_ == Stage::kDrawnAndListed || stage_ == Stage::kDrawnUnlisted) {
    return Ending::kDrawnAsItCame;
  }
  const bool tracking = how.trackDamage && !how.showWhole;
  if (!tracking) {
    return Ending::kDrawnWhole;
  }
  if (drawing_.empty()) {
    return Ending::kNothingDrawn;
  }
  if (!StartsWithClear(drawing_)) {
    return Ending::kDrawnOver;
  }
  return stage_ == Stage::kListedOverShown ? Ending::kDifferences : Ending::kDrawnWhole;
}

void FrameDrawing::ShowDrawnAsItCame(bool canvasMoved) {
  if (canvasMoved && stage_ == Stage::kDrawnAndListed) {
    DrawIn(canvas_(), drawing_, kWholePicture);
  }
  damage_.AddWholePicture();
}

void FrameDrawing::DrawOver() {
  DrawIn(canvas_(), drawing_, kWholePicture);
  for (const DrawOp& op : drawing_) {
    damage_.Add(op.area);
  }
}

void FrameDrawing::DrawWhole() {
  DrawIn(canvas_(), drawing_, kWholePicture);
  damage_.AddWholePicture();
}

void FrameDrawing::DrawDifferences() {
  AddDifferences(shown_, drawing_, damage_);
  if (!damage_.Rects().empty()) {
    const Picture canvas = canvas_();
    for (const PixelRect& rect : damage_.Rects()) {
      DrawIn(canvas, drawing_, rect);
    }
  }
}

void FrameDrawing::RedrawShown() {
  // While the frame is only listed the canvas holds the last one, which
  // it may hold again.
  if (stage_ == Stage::kListedOverShown) {
    DrawIn(canvas_(), shown_, kWholePicture);
  }
}

}  // namespace kit
