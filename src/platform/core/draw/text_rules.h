// What the text operations of every kit agree on: the colour values GetColor
// makes, the font sizes SetFontSize takes, and DrawFormatString's bound.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace kit {

inline constexpr int kLargestFontSizePx = 512;

// DrawFormatString formats into this many bytes; a longer result is cut off.
inline constexpr std::size_t kFormatBufferBytes = 1024;

inline bool ValidFontSize(int pixelSize) {
  return pixelSize >= 1 && pixelSize <= kLargestFontSizePx;
}

// 0xRRGGBB, each channel clamped to 0..255.
inline unsigned int ColorValue(int red, int green, int blue) {
  const auto channel = [](int value) {
    return static_cast<unsigned int>(std::clamp(value, 0, 255));
  };
  return channel(red) << 16 | channel(green) << 8 | channel(blue);
}

// The channels of a colour value.
inline std::uint8_t RedOf(unsigned int color) {
  return static_cast<std::uint8_t>(color >> 16);
}
inline std::uint8_t GreenOf(unsigned int color) {
  return static_cast<std::uint8_t>(color >> 8);
}
inline std::uint8_t BlueOf(unsigned int color) {
  return static_cast<std::uint8_t>(color);
}

}  // namespace kit
