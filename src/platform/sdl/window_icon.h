// The window's icon: the desktop's SVG icon drawn at one size when the
// program was built (tools/icon_pixels.cpp writes its definition), so that a
// task bar or window switcher shows the game's star even where no desktop
// entry names the game's icon.
#pragma once

namespace kit::sdl {

struct WindowIcon {
  int width;
  int height;
  const unsigned char* rgba;  // straight (not premultiplied) RGBA, row by row, no padding
};

extern const WindowIcon kWindowIcon;

}  // namespace kit::sdl
