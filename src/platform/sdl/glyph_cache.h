// Text drawn from glyphs rasterised once: one cache per font size.
#pragma once

#include <SDL.h>
#include <SDL_ttf.h>

#include <string_view>
#include <unordered_map>
#include <vector>

namespace kit {

// Work the caches have done since start: a steady frame adds nothing.
struct GlyphCacheCounters {
  long long glyphsRasterised = 0;
  long long texturesCreated = 0;
};

GlyphCacheCounters& CacheCounters();

// The glyphs of one font at one size, kept white in atlas textures and tinted
// per draw, so a glyph is rasterised once and drawn in any colour exactly.
// The layout matches SDL_ttf's own for the same string: the same glyph
// bitmaps (solid, without anti-aliasing) at the same pen positions, without
// kerning.
class GlyphCache {
 public:
  // Takes ownership of font. The renderer must outlive the cache.
  GlyphCache(SDL_Renderer* renderer, TTF_Font* font);
  ~GlyphCache();
  GlyphCache(const GlyphCache&) = delete;
  GlyphCache& operator=(const GlyphCache&) = delete;

  // Draws UTF-8 text with the top-left corner of its first cell at (x, y).
  // False when the renderer failed.
  bool Draw(int x, int y, std::string_view utf8, SDL_Color colour);

  TTF_Font* font() const { return font_; }

 private:
  struct Glyph {
    int page = -1;  // -1: nothing to draw (an empty bitmap)
    SDL_Rect source{};
    int offsetX = 0;  // from the pen position to the bitmap's left edge
    int advance = 0;
  };

  const Glyph* Find(char32_t codePoint);
  Glyph Rasterise(char32_t codePoint);
  // Reserves a w x h place in the atlas; false if no page can take it.
  bool Place(int w, int h, int* page, SDL_Rect* place);

  SDL_Renderer* renderer_;
  TTF_Font* font_;
  std::unordered_map<char32_t, Glyph> glyphs_;
  std::vector<SDL_Texture*> pages_;
  // Shelf packing in the newest page.
  int shelfX_ = 0;
  int shelfY_ = 0;
  int shelfHeight_ = 0;
};

}  // namespace kit
