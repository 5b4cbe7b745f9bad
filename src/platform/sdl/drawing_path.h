// Which way the SDL host shows the picture: through an OpenGL renderer, or
// in the window's own pixels (see host_state.h).
#pragma once

namespace kit::sdl {

// True when the kit should show the picture with an accelerated (OpenGL)
// renderer: the machine has a GPU the user may use (a DRM render node), or
// SDL's hints ask for an accelerated driver. Elsewhere (virtual machines,
// remote desktops, Xvfb) OpenGL would be Mesa's software rasteriser, which
// costs several times the CPU and memory of drawing straight into the
// window's pixels: the kit then does that, and never loads OpenGL.
// An X display across a link (ssh -X, a remote X desktop) is drawn on
// that way too, GPU or not: OpenGL there is indirect and slow, while the
// window's pixels go as only the rectangles a frame changed.
// SDL_RENDER_DRIVER and SDL_FRAMEBUFFER_ACCELERATION override the choice.
// It looks at a few names only: no driver is loaded to find out.
bool UseAcceleratedRenderer();

// Whether an X display name (DISPLAY) names a server reached over the
// network, even one on this machine ("localhost:10.0" of ssh -X), rather
// than through a local socket (":0", "unix:0", a socket's path).
bool DisplayIsAcrossALink(const char* display);

}  // namespace kit::sdl
