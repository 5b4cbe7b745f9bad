// Reads what the OpenGL path is about to present: a binary that links
// present_probe.cpp stands in for SDL's SDL_RenderPresent, calls the probe
// with the frame the renderer holds, then presents it as SDL would.
#pragma once

#include <SDL.h>

#include <functional>
#include <vector>

namespace present_probe {

// Called with the renderer's 640 x 480 frame (0xAARRGGBB, row by row; empty
// when it could not be read) before each present, while set.
extern std::function<void(const std::vector<Uint32>& frame)> beforePresent;

}  // namespace present_probe
