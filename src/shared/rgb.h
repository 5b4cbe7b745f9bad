// A colour as the game writes it down: red, green, blue, each 0..255.
#pragma once

#include "platform/game_kit.h"

struct Rgb {
  int red;
  int green;
  int blue;
};

constexpr Rgb kWhite{255, 255, 255};

// The kit's colour value, asked for just before each drawing call.
inline unsigned int ColorOf(Rgb rgb) {
  return GetColor(rgb.red, rgb.green, rgb.blue);
}
