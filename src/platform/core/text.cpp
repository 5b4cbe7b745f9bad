// Text and colours: SetFontSize, GetColor, DrawString and DrawFormatString.
//
// Called from the screens' draw steps, any number of times a frame. The
// game's text, or its format, is first looked up in the chosen language
// (translation.h), then laid out here from the glyph atlas, glyph by glyph
// into the frame's drawing (see drawing.h): nothing is rasterised or
// allocated. Each text is also kept as words for the frame (frame_texts.h).
// The glyphs are offered to hosts by their index too (for_hosts.h).
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <string_view>

#include "platform/core/draw/drawing.h"
#include "platform/core/draw/glyph_atlas.h"
#include "platform/core/draw/text_rules.h"
#include "platform/core/draw/utf8.h"
#include "platform/core/for_hosts.h"
#include "platform/core/state.h"
#include "platform/game_kit.h"

namespace {

// Lays the text out as SDL_ttf lays out a line without kerning: each
// character's glyph at the pen, which starts at x and moves on by the
// glyph's advance, its ink placed by the glyph's offsets from the pen and
// from y, the top of the text's cell. A character the atlas has no glyph
// for has no ink and takes no room.
void DrawLine(kit::FrameDrawing& drawing, int sizePx, int x, int y, std::string_view utf8,
              unsigned int color) {
  int pen = x;
  while (!utf8.empty()) {
    const kit::AtlasGlyph* glyph = kit::FindGlyph(sizePx, kit::PopCodePoint(utf8));
    if (glyph == nullptr) {
      continue;
    }
    drawing.Glyph(*glyph, pen + glyph->offsetX, y + glyph->offsetY, color);
    pen += glyph->advance;
  }
}

}  // namespace

int SetFontSize(int pixelSize) {
  kit::Session* session = kit::Current();
  if (session == nullptr || !kit::ValidFontSize(pixelSize)) {
    return -1;
  }
  session->fontSizePx = pixelSize;
  return 0;
}

unsigned int GetColor(int red, int green, int blue) {
  return kit::ColorValue(red, green, blue);
}

int DrawString(int x, int y, const char* text, unsigned int color, unsigned int) {
  kit::Session* session = kit::Current();
  if (session == nullptr || text == nullptr) {
    return -1;
  }
  const char* shown = kit::Translated(kit::TheState().config.language, text);
  DrawLine(session->drawing, session->fontSizePx, x, y, shown, color);
  session->texts.Add(text, shown, x, y);
  return 0;
}

// The translation is formatted with the game's arguments: the build took
// only translations with the conversions of their format, in order.
int DrawFormatString(int x, int y, unsigned int color, const char* format, ...) {
  kit::Session* session = kit::Current();
  if (session == nullptr || format == nullptr) {
    return -1;
  }
  char text[kit::kFormatBufferBytes];
  va_list arguments;
  va_start(arguments, format);
  const int length = std::vsnprintf(
      text, sizeof text, kit::Translated(kit::TheState().config.language, format), arguments);
  va_end(arguments);
  if (length < 0) {
    return -1;
  }
  DrawLine(session->drawing, session->fontSizePx, x, y, text, color);
  session->texts.Add(format, std::string_view(text, std::min<std::size_t>(length, sizeof text - 1)),
                     x, y);
  return 0;
}

std::size_t kit::GlyphCount() {
  return kit::AtlasGlyphs().size();
}

std::size_t kit::GlyphIndex(const kit::AtlasGlyph& glyph) {
  return static_cast<std::size_t>(&glyph - kit::AtlasGlyphs().data());
}

std::span<const kit::AtlasRun> kit::GlyphInk(const kit::AtlasGlyph& glyph) {
  return kit::AtlasRuns().subspan(glyph.firstRun, glyph.runCount);
}
