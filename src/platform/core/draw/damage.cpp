/*
 * Collects a frame's changed rectangles into a short list, merging those that lie close together,
 * then scales the listed parts of the picture into a window and reports which window rectangles to
 * send.
 */
#include "platform/core/draw/damage.h"

#include <algorithm>

namespace kit {
namespace {

// The gap counts inclusively on both axes: with rows overlapping, a right edge at 10 and a left
// edge at 18 are near, at 19 not.
bool Near(const PixelRect& a, const PixelRect& b) {
  constexpr int kGap = Damage::kMergeGapPx;
  return a.left <= b.right + kGap && b.left <= a.right + kGap && a.top <= b.bottom + kGap &&
         b.top <= a.bottom + kGap;
}

PixelRect Union(const PixelRect& a, const PixelRect& b) {
  return PixelRect{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                   std::max(a.bottom, b.bottom)};
}

}  // namespace

void Damage::Add(const PixelRect& rect) {
  PixelRect grown = Intersection(rect, kWholePicture);
  if (grown.Empty()) {
    return;
  }
  // Each merge can bring the grown rectangle near one it was not near
  // before, so the search starts again after every merge.
  for (std::size_t i = 0; i < count_;) {
    if (Near(grown, rects_[i])) {
      grown = Union(grown, rects_[i]);
      // The last rectangle fills the freed place, so the list stays dense but loses its order of
      // arrival.
      rects_[i] = rects_[--count_];
      i = 0;
    } else {
      ++i;
    }
  }
  // A ninth separate rectangle folds all nine into one bounding box, which keeps the write below
  // in range. The count is reset only after the loop, because Rects() depends on it.
  if (count_ == rects_.size()) {
    for (const PixelRect& other : Rects()) {
      grown = Union(grown, other);
    }
    count_ = 0;
  }
  rects_[count_++] = grown;
}

WindowDamage ScaleDamage(const Picture& picture, std::span<const PixelRect> damage,
                         const WindowPixels& window) {
  const auto [pixels, width, height, pitch] = window;
  const Placement placement = PlacementIn(width, height);
  WindowDamage sent;
  // A list longer than rects_ can hold also counts as the whole window, so the loop below cannot
  // overrun the array.
  if (IsWholePicture(damage) || damage.size() > Damage::kMaxRects) {
    if (pixels != nullptr) {
      ScaleInto(picture, pixels, width, height, pitch, placement);
    }
    sent.rects_[sent.count_++] = WindowRect{0, 0, width, height};
    sent.whole_ = true;
    return sent;
  }
  for (const PixelRect& rect : damage) {
    if (pixels != nullptr) {
      ScaleRectInto(picture, rect, pixels, width, height, pitch, placement);
    }
    const WindowRect out = ScaledRect(rect, width, height, placement);
    if (!out.Empty()) {
      sent.rects_[sent.count_++] = out;
    }
  }
  return sent;
}

}  // namespace kit
