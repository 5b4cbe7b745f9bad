/*
 * Looks a glyph up by binary search, which works only while the table stays sorted by size, then
 * code point.
 */
#include "platform/core/glyph_atlas.h"

#include <algorithm>
#include <tuple>

namespace kit {

const AtlasGlyph* FindGlyph(int sizePx, char32_t codePoint) {
  const std::span<const AtlasGlyph> glyphs = AtlasGlyphs();
  const auto key = std::make_tuple(sizePx, codePoint);
  const auto found = std::lower_bound(
      glyphs.begin(), glyphs.end(), key, [](const AtlasGlyph& glyph, const auto& wanted) {
        return std::make_tuple(static_cast<int>(glyph.sizePx), glyph.codePoint) < wanted;
      });
  // The search gives the first entry not below the key, possibly another character's or size's.
  if (found == glyphs.end() || found->sizePx != sizePx || found->codePoint != codePoint) {
    return nullptr;
  }
  return &*found;
}

}  // namespace kit
