// The picture: the 640 x 480 back buffer every kit draws into, in memory the
// host owns (the window's own pixels where it can, so that nothing is
// copied), its rectangles, and the rules for showing it larger. What a
// frame changed in it is its damage (damage.h).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "platform/game_kit.h"

namespace kit {

struct AtlasGlyph;

// The screen's size the game is written for, as the kit's names for it.
inline constexpr int kPictureWidthPx = kScreenWidthPx;
inline constexpr int kPictureHeightPx = kScreenHeightPx;

// How a host's memory holds a colour: one 32-bit word a pixel, each channel
// a byte at its shift, and the bits that must be set for an opaque pixel.
struct PixelLayout {
  int redShift = 16;
  int greenShift = 8;
  int blueShift = 0;
  std::uint32_t opaque = 0xFF000000;

  constexpr std::uint32_t Pixel(std::uint8_t red, std::uint8_t green, std::uint8_t blue) const {
    return std::uint32_t{red} << redShift | std::uint32_t{green} << greenShift |
           std::uint32_t{blue} << blueShift | opaque;
  }
};

// The layout of 32-bit pixels whose colours lie under the masks: none
// unless each mask is one whole byte of the word.
std::optional<PixelLayout> LayoutOfMasks(std::uint64_t red, std::uint64_t green, std::uint64_t blue,
                                         std::uint32_t opaque);

// The canvas's byte order (red, green, blue, alpha) read as little-endian
// words, as the browser's ImageData and a Windows DIB's BGRA are.
inline constexpr PixelLayout kRgbaBytes{0, 8, 16, 0xFF000000};
// 0xAARRGGBB words: SDL's ARGB8888 and XRGB8888, a Windows DIB.
inline constexpr PixelLayout kArgbWords{16, 8, 0, 0xFF000000};

// A view of 640 x 480 pixels: row y starts at pixels + y * pitchPx.
struct Picture {
  std::uint32_t* pixels = nullptr;
  int pitchPx = kPictureWidthPx;
  PixelLayout layout;

  std::uint32_t* Row(int y) const { return pixels + static_cast<std::ptrdiff_t>(y) * pitchPx; }
};

// A rectangle of pixels, right and bottom exclusive: of the picture
// (PixelRect) or of a window it is shown in (WindowRect). The two are
// types of their own, so that one is never taken for the other unscaled.
template <typename Space>
struct Rect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;

  bool Empty() const { return right <= left || bottom <= top; }
  friend bool operator==(const Rect&, const Rect&) = default;
};
struct OfThePicture;
struct OfAWindow;
using PixelRect = Rect<OfThePicture>;
using WindowRect = Rect<OfAWindow>;

inline constexpr PixelRect kWholePicture{0, 0, kPictureWidthPx, kPictureHeightPx};

// The pixels both rectangles hold; empty when they share none.
template <typename Space>
Rect<Space> Intersection(const Rect<Space>& a, const Rect<Space>& b) {
  return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
          std::min(a.bottom, b.bottom)};
}

// Fills the rectangle (cut to the picture) with the pixel.
void FillRect(const Picture& picture, const PixelRect& rect, std::uint32_t pixel);

// Sets a glyph's ink, its top-left corner at (inkLeft, inkTop), to the
// pixel, only inside the clip (which lies in the picture); nothing else is
// touched.
void DrawGlyph(const Picture& picture, const AtlasGlyph& glyph, int inkLeft, int inkTop,
               std::uint32_t pixel, const PixelRect& clip = kWholePicture);

// Where the picture stands in a window of the given size in pixels: scaled
// by the largest whole factor that fits (at least 1), centred.
struct Placement {
  int scale = 1;
  int left = 0;  // may be negative in a window smaller than the picture
  int top = 0;
};
Placement PlacementIn(int windowWidthPx, int windowHeightPx);

// Copies the picture into a target of the given size and pitch (in pixels,
// the same layout), each pixel a scale x scale block at the placement, and
// fills the rest with black bars. Parts outside the target are cut off.
void ScaleInto(const Picture& picture, std::uint32_t* target, int widthPx, int heightPx,
               int pitchPx, const Placement& placement);

// Where a rectangle of the picture lands in a target of the given size at
// the placement, cut to the target.
WindowRect ScaledRect(const PixelRect& rect, int widthPx, int heightPx, const Placement& placement);

// As ScaleInto, for one rectangle of the picture only: the target's pixels
// outside ScaledRect(rect, ...) are left as they are.
void ScaleRectInto(const Picture& picture, const PixelRect& rect, std::uint32_t* target,
                   int widthPx, int heightPx, int pitchPx, const Placement& placement);

}  // namespace kit
