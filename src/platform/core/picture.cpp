#include "platform/core/picture.h"

#include <algorithm>
#include <cstring>

#include "platform/core/glyph_atlas.h"
#include "platform/core/utf8.h"

namespace kit {
namespace {

constexpr int kBitsPerByte = 8;

bool InkAt(std::span<const std::uint8_t> bits, std::uint32_t bit) {
  return (bits[bit / kBitsPerByte] >> (kBitsPerByte - 1 - bit % kBitsPerByte) & 1) != 0;
}

}  // namespace

void FillRect(const Picture& picture, int left, int top, int right, int bottom,
              std::uint32_t pixel) {
  left = std::max(left, 0);
  top = std::max(top, 0);
  right = std::min(right, kPictureWidthPx);
  bottom = std::min(bottom, kPictureHeightPx);
  for (int y = top; y < bottom; ++y) {
    std::uint32_t* row = picture.Row(y);
    std::fill(row + left, row + std::max(left, right), pixel);
  }
}

void DrawText(const Picture& picture, int sizePx, int x, int y, std::string_view utf8,
              std::uint32_t pixel) {
  const std::span<const std::uint8_t> bits = AtlasBits();
  int pen = x;
  while (!utf8.empty()) {
    const AtlasGlyph* glyph = FindGlyph(sizePx, PopCodePoint(utf8));
    if (glyph == nullptr) {
      continue;
    }
    const int left = pen + glyph->offsetX;
    const int top = y + glyph->offsetY;
    // Only the rows and columns inside the picture are looked at.
    const int firstRow = std::max(0, -top);
    const int endRow = std::min<int>(glyph->height, kPictureHeightPx - top);
    const int firstColumn = std::max(0, -left);
    const int endColumn = std::min<int>(glyph->width, kPictureWidthPx - left);
    for (int row = firstRow; row < endRow; ++row) {
      std::uint32_t* out = picture.Row(top + row) + left;
      const std::uint32_t rowBit = glyph->firstBit + static_cast<std::uint32_t>(row) * glyph->width;
      for (int column = firstColumn; column < endColumn; ++column) {
        if (InkAt(bits, rowBit + static_cast<std::uint32_t>(column))) {
          out[column] = pixel;
        }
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
