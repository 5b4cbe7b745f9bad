// The font sizes the game draws at, in pixels: the kit's glyph atlas holds
// every character of the game's texts and their translations at each of
// them, made when the program is built, and draws at no other size.
#pragma once

#include <array>

// Kept in step with the screens by a test that draws every one.
inline constexpr std::array<int, 4> kGameFontSizesPx{14, 16, 18, 32};
