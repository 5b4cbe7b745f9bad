#include "platform/core/picture.h"

#include <algorithm>
#include <cstring>

#include "platform/core/glyph_atlas.h"
#include "platform/core/utf8.h"

namespace kit {
namespace {

// Fills count pixels: the clear of every frame is the most of a frame's
// work. Black is four equal bytes in most layouts, which memset writes
// fastest; otherwise a block of 64 bytes at a time, which compilers store
// in a few wide moves.
void Fill(std::uint32_t* out, int count, std::uint32_t pixel) {
  constexpr std::uint32_t kByteMask = 0xFF;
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
  std::fill(out + i, out + count, pixel);
}

}  // namespace

void FillRect(const Picture& picture, int left, int top, int right, int bottom,
              std::uint32_t pixel) {
  left = std::max(left, 0);
  top = std::max(top, 0);
  right = std::min(right, kPictureWidthPx);
  bottom = std::min(bottom, kPictureHeightPx);
  if (right <= left || bottom <= top) {
    return;
  }
  if (left == 0 && right == picture.pitchPx) {
    Fill(picture.Row(top), (bottom - top) * picture.pitchPx, pixel);  // one run, rows and all
    return;
  }
  for (int y = top; y < bottom; ++y) {
    Fill(picture.Row(y) + left, right - left, pixel);
  }
}

void DrawGlyphs(const Picture& picture, int sizePx, int x, int y, std::string_view utf8,
                std::uint32_t pixel) {
  const std::span<const AtlasRun> runs = AtlasRuns();
  int pen = x;
  while (!utf8.empty()) {
    const AtlasGlyph* glyph = FindGlyph(sizePx, PopCodePoint(utf8));
    if (glyph == nullptr) {
      continue;
    }
    const int left = pen + glyph->offsetX;
    const int top = y + glyph->offsetY;
    for (const AtlasRun& run : runs.subspan(glyph->firstRun, glyph->runCount)) {
      const int row = top + run.y;
      const int from = std::max(left + run.x, 0);
      const int to = std::min(left + run.x + run.length, kPictureWidthPx);
      if (row >= 0 && row < kPictureHeightPx && from < to) {
        std::uint32_t* out = picture.Row(row);
        std::fill(out + from, out + to, pixel);
      }
    }
    pen += glyph->advance;
  }
}

Placement PlacementIn(int windowWidthPx, int windowHeightPx) {
  Placement placement;
  placement.scale =
      std::max(1, std::min(windowWidthPx / kPictureWidthPx, windowHeightPx / kPictureHeightPx));
  placement.left = (windowWidthPx - kPictureWidthPx * placement.scale) / 2;
  placement.top = (windowHeightPx - kPictureHeightPx * placement.scale) / 2;
  return placement;
}

void ScaleInto(const Picture& picture, std::uint32_t* target, int widthPx, int heightPx,
               int pitchPx, const Placement& placement) {
  const std::uint32_t black = picture.layout.Pixel(0, 0, 0);
  const int scale = placement.scale;
  // The columns of the target the picture covers, and the first picture
  // column among them (in a window narrower than the picture, some are cut).
  const int left = std::max(0, placement.left);
  const int right = std::min(widthPx, placement.left + kPictureWidthPx * scale);
  for (int y = 0; y < heightPx; ++y) {
    std::uint32_t* out = target + static_cast<std::ptrdiff_t>(y) * pitchPx;
    const int pictureY = y - placement.top;
    if (pictureY < 0 || pictureY >= kPictureHeightPx * scale || right <= left) {
      std::fill(out, out + widthPx, black);
      continue;
    }
    // A row already made for this picture row is copied whole.
    if (pictureY % scale != 0 && y > 0) {
      std::memcpy(out, out - pitchPx, static_cast<std::size_t>(widthPx) * sizeof *out);
      continue;
    }
    std::fill(out, out + left, black);
    std::fill(out + right, out + widthPx, black);
    const std::uint32_t* in = picture.Row(pictureY / scale);
    if (scale == 1) {
      std::memcpy(out + left, in + (left - placement.left),
                  static_cast<std::size_t>(right - left) * sizeof *out);
      continue;
    }
    for (int x = left; x < right; ++x) {
      out[x] = in[(x - placement.left) / scale];
    }
  }
}

}  // namespace kit
