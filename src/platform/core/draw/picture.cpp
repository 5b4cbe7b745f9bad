/*
 * Writes pixels into the back buffer and carries them on to a window. Fills and glyph runs are cut
 * to their bounds first and then written row by row, as words the caller has already packed for
 * the picture's layout. Showing goes through one mapping, ScaledRect, which the copy of the whole
 * picture and the copy of one rectangle share, so a partial update lands on the same pixels a
 * whole one would set. Nothing is kept between calls.
 */
#include "platform/core/draw/picture.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "platform/core/draw/glyph_atlas.h"

namespace kit {
namespace {

// Fills count pixels: the clear of every frame is the most of a frame's
// work. Black is four equal bytes in most layouts, which memset writes
// fastest; otherwise a block of 64 bytes at a time, which compilers store
// in a few wide moves.
void Fill(std::uint32_t* out, int count, std::uint32_t pixel) {
  constexpr std::uint32_t kByteMask = 0xFF;
  // The product repeats the low byte in all four places: 0xFFFFFFFF equals its own and is set by
  // memset, while 0xFF000000 has a low byte of 0, gives 0 and goes on to the blocks.
  if (pixel == (pixel & kByteMask) * 0x01010101u) {
    std::memset(out, static_cast<int>(pixel & kByteMask), static_cast<std::size_t>(count) * 4);
    return;
  }
  constexpr int kBlockPx = 16;
  std::uint32_t block[kBlockPx];
  std::fill(std::begin(block), std::end(block), pixel);
  int i = 0;
  for (; i + kBlockPx <= count; i += kBlockPx) {
    std::memcpy(out + i, block, sizeof block);
  }
  // Fewer than 16 pixels are left here: a count of 40 is two blocks and these last 8.
  std::fill(out + i, out + count, pixel);
}

}  // namespace

std::optional<PixelLayout> LayoutOfMasks(std::uint64_t red, std::uint64_t green, std::uint64_t blue,
                                         std::uint32_t opaque) {
  const auto shift = [](std::uint64_t mask) -> std::optional<int> {
    const int low = mask != 0 ? std::countr_zero(mask) : 0;
    // 0x00FF0000 has 16 zero bits below it and gives 16; 0x7C00 has 10 and is refused. A zero mask
    // fails the last test, and one above the low 32 bits fails low > 24.
    if (low % 8 != 0 || low > 24 || mask >> low != 0xFF) {
      return std::nullopt;
    }
    return low;
  };
  const std::optional<int> r = shift(red);
  const std::optional<int> g = shift(green);
  const std::optional<int> b = shift(blue);
  if (!r || !g || !b) {
    return std::nullopt;
  }
  return PixelLayout{*r, *g, *b, opaque};
}

void FillRect(const Picture& picture, const PixelRect& rect, std::uint32_t pixel) {
  const PixelRect cut = Intersection(rect, kWholePicture);
  if (cut.Empty()) {
    return;
  }
  // The cut's right edge is at most 640, so a picture with a wider pitch goes row by row instead
  // and the words between its rows are left alone.
  if (cut.left == 0 && cut.right == picture.pitchPx) {
    // One run, rows and all.
    Fill(picture.Row(cut.top), (cut.bottom - cut.top) * picture.pitchPx, pixel);
    return;
  }
  for (int y = cut.top; y < cut.bottom; ++y) {
    Fill(picture.Row(y) + cut.left, cut.right - cut.left, pixel);
  }
}

void DrawGlyph(const Picture& picture, const AtlasGlyph& glyph, int inkLeft, int inkTop,
               std::uint32_t pixel, const PixelRect& clip) {
  // A glyph without runs, such as a blank, passes through with nothing drawn. With the ink at 638
  // and the clip ending at 640, a run of 5 from x 0 is cut to 638..640.
  for (const AtlasRun& run : AtlasRuns().subspan(glyph.firstRun, glyph.runCount)) {
    const int row = inkTop + run.y;
    const int from = std::max(inkLeft + run.x, clip.left);
    const int to = std::min(inkLeft + run.x + run.length, clip.right);
    if (row >= clip.top && row < clip.bottom && from < to) {
      std::uint32_t* out = picture.Row(row);
      std::fill(out + from, out + to, pixel);
    }
  }
}

Placement PlacementIn(int windowWidthPx, int windowHeightPx) {
  Placement placement;
  // A window of 1920 x 1080 allows 3 across and 2 down, so the scale is 2, left 320 and top 60.
  // One of 600 x 400 gives 0, raised to 1, with left -20 and top -40.
  placement.scale =
      std::max(1, std::min(windowWidthPx / kPictureWidthPx, windowHeightPx / kPictureHeightPx));
  placement.left = (windowWidthPx - kPictureWidthPx * placement.scale) / 2;
  placement.top = (windowHeightPx - kPictureHeightPx * placement.scale) / 2;
  return placement;
}

void ScaleInto(const Picture& picture, std::uint32_t* target, int widthPx, int heightPx,
               int pitchPx, const Placement& placement) {
  const std::uint32_t black = picture.layout.Pixel(0, 0, 0);
  const WindowRect covered = ScaledRect(kWholePicture, widthPx, heightPx, placement);
  // The bars: the rows above and below the picture, and beside it.
  for (int y = 0; y < heightPx; ++y) {
    std::uint32_t* row = target + static_cast<std::ptrdiff_t>(y) * pitchPx;
    if (y < covered.top || y >= covered.bottom || covered.Empty()) {
      // With nothing covered, the edges may be crossed or lie outside the row, so they must not be
      // used as bounds and the whole row is black.
      std::fill(row, row + widthPx, black);
    } else {
      std::fill(row, row + covered.left, black);
      std::fill(row + covered.right, row + widthPx, black);
    }
  }
  ScaleRectInto(picture, kWholePicture, target, widthPx, heightPx, pitchPx, placement);
}

WindowRect ScaledRect(const PixelRect& rect, int widthPx, int heightPx,
                      const Placement& placement) {
  const int scale = placement.scale;
  // Both edges are scaled, so neighbouring rectangles meet without a gap: at scale 2 and left 320,
  // columns 10 to 12 become 340 to 344.
  const WindowRect scaled{placement.left + rect.left * scale, placement.top + rect.top * scale,
                          placement.left + rect.right * scale, placement.top + rect.bottom * scale};
  return Intersection(scaled, WindowRect{0, 0, widthPx, heightPx});
}

void ScaleRectInto(const Picture& picture, const PixelRect& rect, std::uint32_t* target,
                   int widthPx, int heightPx, int pitchPx, const Placement& placement) {
  // Cutting to the picture before scaling keeps the divisions below from going negative or past
  // its last row and column.
  const WindowRect out =
      ScaledRect(Intersection(rect, kWholePicture), widthPx, heightPx, placement);
  if (out.Empty()) {
    return;
  }
  const int scale = placement.scale;
  const auto width = static_cast<std::size_t>(out.right - out.left);
  for (int y = out.top; y < out.bottom; ++y) {
    std::uint32_t* row = target + static_cast<std::ptrdiff_t>(y) * pitchPx;
    // A row already made for this picture row is copied.
    if (y > out.top && (y - placement.top) % scale != 0) {
      // The row above was written by this same call. The first row is never copied, since a cut at
      // the target's top can start it inside a block; at scale 3, an uncut block is one row scaled
      // and two copied.
      std::memcpy(row + out.left, row - pitchPx + out.left, width * sizeof *row);
      continue;
    }
    const std::uint32_t* in = picture.Row((y - placement.top) / scale);
    if (scale == 1) {
      // The offset skips what the target cuts off: a placement at -20 starts from picture column
      // 20.
      std::memcpy(row + out.left, in + (out.left - placement.left), width * sizeof *row);
      continue;
    }
    for (int x = out.left; x < out.right; ++x) {
      row[x] = in[(x - placement.left) / scale];
    }
  }
}

}  // namespace kit
