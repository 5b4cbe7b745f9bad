/*
 * Turns characters into solid ink on first use and draws them in batches. GlyphCache looks a
 * character up, rasterises it through the shared font on a miss, and keeps either a place in the
 * atlas or a list of ink rectangles, depending on whether it was given an atlas. Draw moves a pen
 * along the text and feeds a TextBatch, which holds the work back, so drawing has to end with
 * Flush to reach the renderer.
 */
#include "platform/sdl/glyph_cache.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "platform/common/utf8.h"

namespace kit {
namespace {

// The ink of every glyph of the game, at all its sizes, fits on one page.
constexpr int kPageWidthPx = 512;
constexpr int kPageHeightPx = 512;

// The smallest rectangle holding every opaque pixel of an ARGB8888 bitmap;
// nothing for a bitmap without one.
std::optional<SDL_Rect> InkOf(const SDL_Surface& bitmap) {
  // The bounds start inside out, so the first opaque pixel sets all four, and a right still at -1
  // means there was none. Ink in columns 2 to 5 gives a width of 5 - 2 + 1 = 4.
  int left = bitmap.w;
  int right = -1;
  int top = bitmap.h;
  int bottom = -1;
  for (int y = 0; y < bitmap.h; ++y) {
    // Rows are stepped by pitch, in bytes, because SDL may pad a row beyond its w pixels.
    const auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(bitmap.pixels) +
                                                      y * bitmap.pitch);
    for (int x = 0; x < bitmap.w; ++x) {
      if ((row[x] >> 24) != 0) {
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
    }
  }
  if (right < 0) {
    return std::nullopt;
  }
  return SDL_Rect{left, top, right - left + 1, bottom - top + 1};
}

}  // namespace

GlyphCacheCounters& CacheCounters() {
  static GlyphCacheCounters counters;
  return counters;
}

GlyphAtlas::~GlyphAtlas() {
  for (SDL_Texture* page : pages_) {
    // The atlas owns its pages and must go before its renderer, since SDL_DestroyRenderer frees
    // the textures still left on it.
    SDL_DestroyTexture(page);
  }
}

bool GlyphAtlas::Add(const SDL_Surface& bitmap, const SDL_Rect& part, int* page, SDL_Rect* place) {
  const int w = part.w;
  const int h = part.h;
  if (w <= 0 || h <= 0 || w > kPageWidthPx || h > kPageHeightPx) {
    return false;
  }
  // A shelf is as tall as its tallest glyph. With shelfX_ at 500, a glyph 16 wide would end at
  // 516, past 512, so it starts a new shelf below.
  if (!pages_.empty() && shelfX_ + w > kPageWidthPx) {
    shelfX_ = 0;
    shelfY_ += shelfHeight_;
    shelfHeight_ = 0;
  }
  // Older pages are not searched again: once a glyph does not fit below, packing goes on at the
  // top left of a new page.
  if (pages_.empty() || shelfY_ + h > kPageHeightPx) {
    SDL_Texture* texture = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888,
                                             SDL_TEXTUREACCESS_STATIC, kPageWidthPx, kPageHeightPx);
    if (texture == nullptr) {
      return false;
    }
    ++CacheCounters().texturesCreated;
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    pages_.push_back(texture);
    shelfX_ = 0;
    shelfY_ = 0;
    shelfHeight_ = 0;
  }
  *page = static_cast<int>(pages_.size()) - 1;
  *place = SDL_Rect{shelfX_, shelfY_, w, h};
  // The upload starts at the part's first pixel, 4 bytes to a pixel, and steps by the whole
  // bitmap's pitch.
  const auto* first = static_cast<const Uint8*>(bitmap.pixels) + part.y * bitmap.pitch + part.x * 4;
  if (SDL_UpdateTexture(pages_[*page], place, first, bitmap.pitch) != 0) {
    return false;
  }
  // The shelf moves on after a successful upload, so a failed one leaves the place free for the
  // next glyph.
  shelfX_ += w;
  shelfHeight_ = std::max(shelfHeight_, h);
  return true;
}

void TextBatch::Add(SDL_Texture* page, const SDL_Rect& source, int x, int y, SDL_Color colour) {
  if (page != page_) {
    // The queued quads take their texture from page_, so they must be drawn before it changes.
    // Colour is held by the vertices and needs no such break.
    DrawQueued();
    page_ = page;
    int w = 1;
    int h = 1;
    SDL_QueryTexture(page, nullptr, nullptr, &w, &h);
    pageW_ = static_cast<float>(w);
    pageH_ = static_cast<float>(h);
  }
  // Whole pixels and whole texels: nearest sampling copies the bitmap exactly.
  const float left = static_cast<float>(x);
  const float top = static_cast<float>(y);
  const float right = left + static_cast<float>(source.w);
  const float bottom = top + static_cast<float>(source.h);
  // Texture coordinates are fractions of the page: a source at x 128, 16 wide, on a page of 512
  // runs from 0.25 to 0.28125.
  const float u0 = static_cast<float>(source.x) / pageW_;
  const float v0 = static_cast<float>(source.y) / pageH_;
  const float u1 = static_cast<float>(source.x + source.w) / pageW_;
  const float v1 = static_cast<float>(source.y + source.h) / pageH_;
  const int first = static_cast<int>(vertices_.size());
  vertices_.push_back({{left, top}, colour, {u0, v0}});
  vertices_.push_back({{right, top}, colour, {u1, v0}});
  vertices_.push_back({{right, bottom}, colour, {u1, v1}});
  vertices_.push_back({{left, bottom}, colour, {u0, v1}});
  // Two triangles share the diagonal from top left to bottom right. The second quad in the queue
  // starts at vertex 4 and adds 4, 5, 6, 4, 6, 7.
  for (int corner : {0, 1, 2, 0, 2, 3}) {
    indices_.push_back(first + corner);
  }
}

void TextBatch::AddFilled(const std::vector<SDL_Rect>& rects, int x, int y, SDL_Color colour) {
  // Alpha is left out of the comparison because DrawQueued fills with 255 whatever the colour
  // holds.
  if (!vertices_.empty() ||
      (!filled_.empty() &&
       (colour.r != fillColour_.r || colour.g != fillColour_.g || colour.b != fillColour_.b))) {
    DrawQueued();
  }
  fillColour_ = colour;
  for (const SDL_Rect& rect : rects) {
    filled_.push_back(SDL_Rect{rect.x + x, rect.y + y, rect.w, rect.h});
  }
}

void TextBatch::DrawQueued() {
  if (!vertices_.empty() &&
      SDL_RenderGeometry(renderer_, page_, vertices_.data(), static_cast<int>(vertices_.size()),
                         indices_.data(), static_cast<int>(indices_.size())) != 0) {
    failed_ = true;
  }
  // The queues are emptied even after a failure, so nothing is drawn twice; failed_ carries the
  // failure to the next Flush.
  vertices_.clear();
  indices_.clear();
  if (!filled_.empty() &&
      (SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE) != 0 ||
       SDL_SetRenderDrawColor(renderer_, fillColour_.r, fillColour_.g, fillColour_.b, 255) != 0 ||
       SDL_RenderFillRects(renderer_, filled_.data(), static_cast<int>(filled_.size())) != 0)) {
    failed_ = true;
  }
  filled_.clear();
}

std::vector<SDL_Rect> InkRectangles(const SDL_Surface& bitmap, const SDL_Rect& part) {
  std::vector<SDL_Rect> rects;
  // Indices rather than pointers, because rects may reallocate as it grows.
  std::vector<std::size_t> open;  // rectangles that reach the row above
  std::vector<std::size_t> stillOpen;
  for (int y = 0; y < part.h; ++y) {
    const auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(bitmap.pixels) +
                                                      (part.y + y) * bitmap.pitch) +
                      part.x;
    stillOpen.clear();
    for (int x = 0; x < part.w;) {
      if ((row[x] >> 24) == 0) {
        ++x;
        continue;
      }
      const int start = x;
      while (x < part.w && (row[x] >> 24) != 0) {
        ++x;
      }
      // A run extends a rectangle when both start and width agree. Columns 1 to 3 in two rows make
      // {1, 0, 3, 2}; columns 1 to 4 in the third row start a new {1, 2, 4, 1}.
      const auto above = std::find_if(open.begin(), open.end(), [&](std::size_t i) {
        return rects[i].x == start && rects[i].w == x - start;
      });
      if (above != open.end()) {
        ++rects[*above].h;
        stillOpen.push_back(*above);
      } else {
        rects.push_back(SDL_Rect{start, y, x - start, 1});
        stillOpen.push_back(rects.size() - 1);
      }
    }
    // Rectangles not extended in this row drop out here, so ink below a gap starts a new one.
    std::swap(open, stillOpen);
  }
  return rects;
}

bool TextBatch::Flush() {
  DrawQueued();
  const bool ok = !failed_;
  failed_ = false;
  return ok;
}

bool SharedFont::Use(int px) {
  if (px != sizePx) {
    if (TTF_SetFontSize(font, px) != 0) {
      return false;
    }
    // Recorded after SDL_ttf has accepted the size, so a failed switch is tried again on the next
    // call. Changing the font's size elsewhere would make this value stale.
    sizePx = px;
  }
  return true;
}

// The font, the atlas and the text behind toPrepare are referred to, not copied, so they must
// outlive their use here.
GlyphCache::GlyphCache(SharedFont& font, int sizePx, GlyphAtlas* atlas, std::string_view toPrepare)
    : font_(font), sizePx_(sizePx), atlas_(atlas), toPrepare_(toPrepare) {}

bool GlyphCache::PrepareNext() {
  // Characters already cached are skipped within the same call. For "aab" the first call
  // rasterises a, the second passes over a and rasterises b, and the third returns false.
  while (!toPrepare_.empty()) {
    const char32_t codePoint = PopCodePoint(toPrepare_);
    if (glyphs_.count(codePoint) == 0) {
      glyphs_.emplace(codePoint, Rasterise(codePoint));
      return true;
    }
  }
  return false;
}

void GlyphCache::Draw(int x, int y, std::string_view utf8, SDL_Color colour, TextBatch& batch) {
  int pen = x;
  while (!utf8.empty()) {
    const Glyph& glyph = Find(PopCodePoint(utf8));
    if (glyph.page >= 0) {
      batch.Add(atlas_->Page(glyph.page), glyph.source, pen + glyph.offsetX, y + glyph.offsetY,
                colour);
    } else if (!glyph.ink.empty()) {
      batch.AddFilled(glyph.ink, pen + glyph.offsetX, y + glyph.offsetY, colour);
    }
    // The pen moves even where nothing was queued, so a space or a failed glyph with a known
    // advance keeps its room.
    pen += glyph.advance;
  }
}

const GlyphCache::Glyph& GlyphCache::Find(char32_t codePoint) {
  auto found = glyphs_.find(codePoint);
  if (found == glyphs_.end()) {
    // A glyph that failed is stored as well, so it is not rasterised again on later draws.
    found = glyphs_.emplace(codePoint, Rasterise(codePoint)).first;
  }
  return found->second;
}

GlyphCache::Glyph GlyphCache::Rasterise(char32_t codePoint) {
  ++CacheCounters().glyphsRasterised;
  const RasterisedGlyph rasterised = RasteriseGlyph(font_, sizePx_, codePoint);
  Glyph glyph;
  glyph.advance = rasterised.advance;
  if (!rasterised.bitmap) {
    return glyph;  // a space, or a glyph that could not be rasterised
  }
  glyph.offsetX = rasterised.offsetX;
  glyph.offsetY = rasterised.offsetY;
  if (atlas_ == nullptr) {
    glyph.ink = InkRectangles(*rasterised.bitmap, rasterised.ink);
  } else if (!atlas_->Add(*rasterised.bitmap, rasterised.ink, &glyph.page, &glyph.source)) {
    // Add sets the page before it uploads, so a failed upload would otherwise leave Draw a valid
    // index with no picture behind it.
    glyph.page = -1;  // a glyph the atlas could not take
  }
  return glyph;
}

RasterisedGlyph RasteriseGlyph(SharedFont& font, int sizePx, char32_t codePoint) {
  RasterisedGlyph glyph;
  int minX = 0;
  int maxX = 0;
  int minY = 0;
  int maxY = 0;
  // The metrics fill in advance before anything is rendered, so the returns further down still
  // give the pen its step. If this check fails at the size switch, advance stays 0.
  if (!font.Use(sizePx) ||
      TTF_GlyphMetrics32(font.font, codePoint, &minX, &maxX, &minY, &maxY, &glyph.advance) != 0) {
    return glyph;
  }
  SurfacePtr solid(TTF_RenderGlyph32_Solid(font.font, codePoint, SDL_Color{255, 255, 255, 255}));
  if (!solid) {
    return glyph;
  }
  // The solid bitmap has one colour on a colour-keyed background; the
  // conversion keeps the key as alpha 0, so the glyph's pixels are opaque
  // white and the rest transparent.
  SurfacePtr argb(SDL_ConvertSurfaceFormat(solid.get(), SDL_PIXELFORMAT_ARGB8888, 0));
  if (!argb) {
    return glyph;
  }
  const std::optional<SDL_Rect> ink = InkOf(*argb);
  if (!ink) {
    return glyph;
  }
  // For offsetX below, a minX of 3 with ink from column 3 gives 0 + 3 = 3, and a minX of -2 with
  // ink from column 0 gives -2.
  glyph.ink = *ink;
  // SDL_ttf lays a glyph with a negative left bearing out left of the pen.
  glyph.offsetX = std::min(minX, 0) + ink->x;
  glyph.offsetY = ink->y;
  glyph.bitmap = std::move(argb);
  return glyph;
}

}  // namespace kit
