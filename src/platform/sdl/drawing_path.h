// Which of SDL's renderers the kit draws with.
#pragma once

namespace kit {

// True when the kit should draw with an accelerated (OpenGL) renderer: the
// machine has a GPU the user may use (a DRM render node), or SDL's hints
// ask for an accelerated driver. Elsewhere (virtual machines, remote
// desktops, Xvfb) OpenGL would be Mesa's software rasteriser, which costs
// several times the CPU and memory of SDL's own software renderer drawing
// straight into the window: the kit then uses that, and never loads OpenGL.
// SDL_RENDER_DRIVER and SDL_FRAMEBUFFER_ACCELERATION override the choice.
// It looks at a few file names only: no driver is loaded to find out.
bool UseAcceleratedRenderer();

}  // namespace kit
