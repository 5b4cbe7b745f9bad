#include "platform/sdl/glyph_cache.h"

#include <algorithm>
#include <cstdint>

#include "platform/sdl/utf8.h"

namespace kit {
namespace {

constexpr int kPageSizePx = 512;

}  // namespace

GlyphCacheCounters& CacheCounters() {
  static GlyphCacheCounters counters;
  return counters;
}

GlyphCache::GlyphCache(SDL_Renderer* renderer, TTF_Font* font) : renderer_(renderer), font_(font) {
  TTF_SetFontKerning(font_, 0);
}

GlyphCache::~GlyphCache() {
  for (SDL_Texture* page : pages_) {
    SDL_DestroyTexture(page);
  }
  TTF_CloseFont(font_);
}

bool GlyphCache::Draw(int x, int y, std::string_view utf8, SDL_Color colour) {
  int pen = x;
  int tintedPage = -1;
  while (!utf8.empty()) {
    const Glyph* glyph = Find(PopCodePoint(utf8));
    if (glyph == nullptr) {
      return false;
    }
    if (glyph->page >= 0) {
      SDL_Texture* page = pages_[glyph->page];
      if (glyph->page != tintedPage) {
        if (SDL_SetTextureColorMod(page, colour.r, colour.g, colour.b) != 0) {
          return false;
        }
        tintedPage = glyph->page;
      }
      const SDL_Rect target{pen + glyph->offsetX, y, glyph->source.w, glyph->source.h};
      if (SDL_RenderCopy(renderer_, page, &glyph->source, &target) != 0) {
        return false;
      }
    }
    pen += glyph->advance;
  }
  return true;
}

const GlyphCache::Glyph* GlyphCache::Find(char32_t codePoint) {
  auto found = glyphs_.find(codePoint);
  if (found == glyphs_.end()) {
    found = glyphs_.emplace(codePoint, Rasterise(codePoint)).first;
  }
  return &found->second;
}

GlyphCache::Glyph GlyphCache::Rasterise(char32_t codePoint) {
  ++CacheCounters().glyphsRasterised;
  Glyph glyph;
  int minX = 0;
  int maxX = 0;
  int minY = 0;
  int maxY = 0;
  if (TTF_GlyphMetrics32(font_, codePoint, &minX, &maxX, &minY, &maxY, &glyph.advance) != 0) {
    return glyph;
  }
  // SDL_ttf lays a glyph with a negative left bearing out left of the pen.
  glyph.offsetX = std::min(minX, 0);

  SDL_Surface* bitmap = TTF_RenderGlyph32_Solid(font_, codePoint, SDL_Color{255, 255, 255, 255});
  if (bitmap == nullptr) {
    return glyph;
  }
  SDL_Surface* argb = SDL_ConvertSurfaceFormat(bitmap, SDL_PIXELFORMAT_ARGB8888, 0);
  SDL_FreeSurface(bitmap);
  if (argb == nullptr) {
    return glyph;
  }
  // The solid bitmap has one colour on a colour-keyed background; the
  // conversion keeps the key as alpha 0, so the glyph's pixels are opaque
  // white and the rest transparent.
  SDL_Rect place{};
  int page = -1;
  if (Place(argb->w, argb->h, &page, &place) &&
      SDL_UpdateTexture(pages_[page], &place, argb->pixels, argb->pitch) == 0) {
    glyph.page = page;
    glyph.source = place;
  }
  SDL_FreeSurface(argb);
  return glyph;
}

bool GlyphCache::Place(int w, int h, int* page, SDL_Rect* place) {
  if (w <= 0 || h <= 0 || w > kPageSizePx || h > kPageSizePx) {
    return false;
  }
  if (!pages_.empty() && shelfX_ + w > kPageSizePx) {
    shelfX_ = 0;
    shelfY_ += shelfHeight_;
    shelfHeight_ = 0;
  }
  if (pages_.empty() || shelfY_ + h > kPageSizePx) {
    SDL_Texture* texture = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888,
                                             SDL_TEXTUREACCESS_STATIC, kPageSizePx, kPageSizePx);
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
  shelfX_ += w;
  shelfHeight_ = std::max(shelfHeight_, h);
  return true;
}

}  // namespace kit
