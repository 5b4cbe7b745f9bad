// Damage: the rectangles of the picture that one frame changed, which are
// all a host has to send to the screen.
//
// A few rectangles, never many: neighbours are merged as they come, and
// past kMaxRects the lot becomes one bounding rectangle. Fixed in size, so
// a frame's damage allocates nothing.
#pragma once

#include <array>
#include <span>

#include "platform/core/draw/picture.h"

namespace kit {

class Damage {
 public:
  static constexpr int kMaxRects = 8;
  // Rectangles this close are merged: sending the few pixels between them
  // costs less than another rectangle does.
  static constexpr int kMergeGapPx = 8;

  // Adds a changed rectangle, cut to the picture.
  void Add(const PixelRect& rect);
  void AddWholePicture() { Add(kWholePicture); }
  void Clear() { count_ = 0; }

  // Pairwise apart by more than kMergeGapPx; empty when nothing changed.
  std::span<const PixelRect> Rects() const { return {rects_.data(), count_}; }

 private:
  std::array<PixelRect, kMaxRects> rects_{};
  std::size_t count_ = 0;
};

// Whether a frame's rectangles are the whole picture, as a host is given
// them where it must show all of it.
inline bool IsWholePicture(std::span<const PixelRect> rects) {
  return rects.size() == 1 && rects.front() == kWholePicture;
}

}  // namespace kit
