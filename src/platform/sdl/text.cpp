// Text: SetFontSize, GetColor, DrawString and DrawFormatString.
//
// Called from the screens' draw steps, any number of times a frame. Drawing
// only queues glyphs from the session's caches; they reach the back
// buffer when the frame is cleared or shown (present.cpp). A size the game
// never announced in its list of sizes still draws: its glyphs are then
// rasterised on first use.
#include <SDL.h>

#include <cstdarg>
#include <cstdio>

#include "platform/common/text_rules.h"
#include "platform/kit.h"
#include "platform/sdl/state.h"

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
  const SDL_Color colour{static_cast<Uint8>(color >> 16), static_cast<Uint8>(color >> 8),
                         static_cast<Uint8>(color), 255};
  kit::CacheFor(*session, session->fontSizePx, {})->Draw(x, y, text, colour, *session->text);
  return 0;
}

int DrawFormatString(int x, int y, unsigned int color, const char* format, ...) {
  if (format == nullptr) {
    return -1;
  }
  char text[kit::kFormatBufferBytes];
  va_list arguments;
  va_start(arguments, format);
  const int length = std::vsnprintf(text, sizeof text, format, arguments);
  va_end(arguments);
  if (length < 0) {
    return -1;
  }
  return DrawString(x, y, text, color, 0);
}
