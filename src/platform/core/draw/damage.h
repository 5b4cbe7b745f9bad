// Damage: the rectangles of the picture that one frame changed, which are
// all a host has to send to the screen.
//
// A few rectangles, never many: neighbours are merged as they come, and
// past kMaxRects the lot becomes one bounding rectangle. Fixed in size, so
// a frame's damage allocates nothing.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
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

// A window's pixels, which the picture is shown in at the placement
// PlacementIn gives for their size.
struct WindowPixels {
  // Null where the picture is drawn in them itself: the window is the
  // picture's size and the canvas is its pixels, so nothing is scaled.
  std::uint32_t* pixels = nullptr;
  int widthPx = 0;
  int heightPx = 0;
  int pitchPx = 0;
};

// The rectangles of a window that a frame's damage covers, which are all
// a host sends to it.
class WindowDamage {
 public:
  std::span<const WindowRect> Rects() const { return {rects_.data(), count_}; }
  // The whole window, bars and all: the damage was the whole picture.
  bool Whole() const { return whole_; }

 private:
  friend WindowDamage ScaleDamage(const Picture& picture, std::span<const PixelRect> damage,
                                  const WindowPixels& window);
  std::array<WindowRect, Damage::kMaxRects> rects_{};
  std::size_t count_ = 0;
  bool whole_ = false;
};

// Scales a frame's damage of the picture into the window's pixels, and
// says which of the window's rectangles to send: only those the damage
// covers, or the whole window where the damage is the whole picture.
WindowDamage ScaleDamage(const Picture& picture, std::span<const PixelRect> damage,
                         const WindowPixels& window);

}  // namespace kit
