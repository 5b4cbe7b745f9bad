// What the SDL host shows its tests and benchmarks beyond the kit's driver
// interface (platform/core/driver.h). The game never uses it.
#pragma once

struct SDL_Renderer;
struct SDL_Window;

namespace kit::sdl {

// The open window; null before DxLib_Init.
SDL_Window* Window();

// The OpenGL path's renderer; null on the surface path and before
// DxLib_Init.
SDL_Renderer* Renderer();

}  // namespace kit::sdl
