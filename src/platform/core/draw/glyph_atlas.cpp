#include "platform/core/draw/glyph_atlas.h"

#include <algorithm>
#include <array>
#include <optional>
#include <utility>

namespace kit {
namespace {

// Text is looked up glyph by glyph, every frame: the glyphs of each size
// are found by a table for the first 128 code points, which is nearly all
// the game writes, and by a search of that size's glyphs for the rest.
constexpr char32_t kTabledCodePoints = 128;
constexpr std::size_t kMostSizes = 8;

struct GlyphsOfASize {
  int sizePx = 0;
  std::span<const AtlasGlyph> glyphs;
  std::array<const AtlasGlyph*, kTabledCodePoints> tabled{};
};

struct Index {
  std::array<GlyphsOfASize, kMostSizes> sizes{};
  std::size_t sizeCount = 0;
};

// Null where the atlas has more sizes than the index holds; the search then
// looks through them all.
const Index* BuiltIndex() {
  static const std::optional<Index> index = []() -> std::optional<Index> {
    Index built;
    const std::span<const AtlasGlyph> glyphs = AtlasGlyphs();
    for (auto first = glyphs.begin(); first != glyphs.end();) {
      const auto last = std::find_if(first, glyphs.end(), [&](const AtlasGlyph& glyph) {
        return glyph.sizePx != first->sizePx;
      });
      if (built.sizeCount == kMostSizes) {
        return std::nullopt;
      }
      GlyphsOfASize& size = built.sizes[built.sizeCount++];
      size.sizePx = first->sizePx;
      size.glyphs = std::span(first, last);
      for (const AtlasGlyph& glyph : size.glyphs) {
        if (glyph.codePoint < kTabledCodePoints) {
          size.tabled[glyph.codePoint] = &glyph;
        }
      }
      first = last;
    }
    return built;
  }();
  return index ? &*index : nullptr;
}

const AtlasGlyph* Search(std::span<const AtlasGlyph> glyphs, int sizePx, char32_t codePoint) {
  const auto found =
      std::lower_bound(glyphs.begin(), glyphs.end(), std::pair(sizePx, codePoint),
                       [](const AtlasGlyph& glyph, const std::pair<int, char32_t>& wanted) {
                         return std::pair(static_cast<int>(glyph.sizePx), glyph.codePoint) < wanted;
                       });
  if (found == glyphs.end() || found->sizePx != sizePx || found->codePoint != codePoint) {
    return nullptr;
  }
  return &*found;
}

}  // namespace

const AtlasGlyph* FindGlyph(int sizePx, char32_t codePoint) {
  const Index* index = BuiltIndex();
  if (index == nullptr) {
    return Search(AtlasGlyphs(), sizePx, codePoint);
  }
  for (std::size_t i = 0; i < index->sizeCount; ++i) {
    const GlyphsOfASize& size = index->sizes[i];
    if (size.sizePx == sizePx) {
      return codePoint < kTabledCodePoints ? size.tabled[codePoint]
                                           : Search(size.glyphs, sizePx, codePoint);
    }
  }
  return nullptr;
}

}  // namespace kit
