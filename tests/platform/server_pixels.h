// What a real window shows, as the X server holds it.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <vector>

// The window's top-left pixels, row by row, read back on the window's own
// connection after all it sent: the visual's colour bits only (0xRRGGBB on
// the usual 24-bit visual). Empty where the window is not on X11 or cannot
// be read.
std::vector<std::uint32_t> ServerPixels(SDL_Window* window, int widthPx, int heightPx);
