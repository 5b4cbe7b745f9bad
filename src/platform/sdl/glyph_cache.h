// Text drawn from glyphs rasterised once and drawn a frame's worth at a time.
//
// An accelerated renderer draws each glyph as a textured quad from atlas
// pages shared by every size, kept white and tinted per glyph. SDL's
// software renderer would blend and tint every pixel of those quads; there a
// glyph is instead kept as the rectangles its ink is made of and filled in
// its colour, which sets the same pixels (the glyphs are solid: every pixel
// is ink or not) at a fraction of the cost, and needs no atlas.
#pragma once

#include <SDL.h>
#include <SDL_ttf.h>

#include <memory>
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

// Pages of glyph bitmaps, white on transparent, packed in shelves. Only a
// glyph's ink is kept: no transparent margin is stored or drawn.
class GlyphAtlas {
 public:
  explicit GlyphAtlas(SDL_Renderer* renderer) : renderer_(renderer) {}
  ~GlyphAtlas();
  GlyphAtlas(const GlyphAtlas&) = delete;
  GlyphAtlas& operator=(const GlyphAtlas&) = delete;

  // Copies the part of an ARGB8888 bitmap into a free place; false if none
  // can be had.
  bool Add(const SDL_Surface& bitmap, const SDL_Rect& part, int* page, SDL_Rect* place);
  SDL_Texture* Page(int page) const { return pages_[page]; }

 private:
  SDL_Renderer* renderer_;
  std::vector<SDL_Texture*> pages_;
  // Shelf packing in the newest page.
  int shelfX_ = 0;
  int shelfY_ = 0;
  int shelfHeight_ = 0;
};

// The glyphs drawn since the last flush. Quads of one page go out in one
// call, and rectangles of one colour in one; a change of page or colour
// flushes first, so later text still lies on top.
class TextBatch {
 public:
  explicit TextBatch(SDL_Renderer* renderer) : renderer_(renderer) {}

  void Add(SDL_Texture* page, const SDL_Rect& source, int x, int y, SDL_Color colour);
  // The rectangles, each moved by (x, y), filled in the colour.
  void AddFilled(const std::vector<SDL_Rect>& rects, int x, int y, SDL_Color colour);
  // Draws what was added and forgets it. False when the renderer failed
  // here or in a flush since the last one.
  bool Flush();

 private:
  void DrawQueued();

  SDL_Renderer* renderer_;
  SDL_Texture* page_ = nullptr;
  float pageW_ = 1;
  float pageH_ = 1;
  bool failed_ = false;
  std::vector<SDL_Vertex> vertices_;
  std::vector<int> indices_;
  SDL_Color fillColour_{};
  std::vector<SDL_Rect> filled_;
};

// The ink of an ARGB8888 bitmap's part as few rectangles, relative to the
// part's top-left corner: runs of opaque pixels in a row, each merged with
// the same run in the rows below it.
std::vector<SDL_Rect> InkRectangles(const SDL_Surface& bitmap, const SDL_Rect& part);

// One TTF font serving every size: the size is switched only to rasterise.
struct SharedFont {
  TTF_Font* font = nullptr;
  int sizePx = 0;

  bool Use(int px);
};

struct SurfaceFree {
  void operator()(SDL_Surface* surface) const { SDL_FreeSurface(surface); }
};
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceFree>;

// One glyph as the kit draws it: SDL_ttf's solid bitmap (no anti-aliasing),
// placed as SDL_ttf lays out a string without kerning.
struct RasterisedGlyph {
  // ARGB8888, the glyph's pixels opaque white and the rest transparent; null
  // when the glyph has no ink (a space) or could not be rasterised.
  SurfacePtr bitmap;
  SDL_Rect ink{};   // the smallest part of bitmap that holds every opaque pixel
  int offsetX = 0;  // from the pen position to the left edge of the ink
  int offsetY = 0;  // from the top of the text's cell to the top of the ink
  int advance = 0;  // from this glyph's pen position to the next one's
};

// Rasterises one character at the given size. Every kit that shows the
// desktop's glyphs takes them from here: the SDL kit's caches, and the atlas
// built for the web kit.
RasterisedGlyph RasteriseGlyph(SharedFont& font, int sizePx, char32_t codePoint);

// The glyphs of the font at one size. The layout matches SDL_ttf's own for
// the same string: the same solid bitmaps (no anti-aliasing) at the same pen
// positions, without kerning.
class GlyphCache {
 public:
  // The characters to prepare are rasterised ahead of need by PrepareNext,
  // so that drawing them later never has to. Without an atlas the glyphs
  // are kept as ink rectangles, for the software renderer.
  GlyphCache(SharedFont& font, int sizePx, GlyphAtlas* atlas, std::string_view toPrepare);

  // Queues text with the top-left corner of its first cell at (x, y).
  void Draw(int x, int y, std::string_view utf8, SDL_Color colour, TextBatch& batch);

  // Rasterises the next character still to prepare; false once none is left.
  bool PrepareNext();

 private:
  struct Glyph {
    int page = -1;  // -1: no quad (ink rectangles instead, or no ink at all)
    SDL_Rect source{};
    std::vector<SDL_Rect> ink;  // without an atlas, relative to the ink's top-left
    int offsetX = 0;            // from the pen position to the left edge of the glyph's ink
    int offsetY = 0;            // from the top of the text's cell to the top of its ink
    int advance = 0;
  };

  const Glyph& Find(char32_t codePoint);
  Glyph Rasterise(char32_t codePoint);

  SharedFont& font_;
  int sizePx_;
  GlyphAtlas* atlas_;
  std::string_view toPrepare_;
  std::unordered_map<char32_t, Glyph> glyphs_;
};

}  // namespace kit
