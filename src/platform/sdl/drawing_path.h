// The ways the SDL host shows the picture, and what each keeps. One is
// chosen when the window opens and kept while it lives:
//
// - OpenGL: the picture's buffer goes into one streaming texture, which
//   the renderer scales and presents at the display's refresh. Taken where
//   the machine has a GPU the user may use.
// - The X11 link: on X11 without OpenGL, the host's own requests on SDL's
//   X connection: every picture is drawn by the server from the frame's
//   list (x11_drawing.h), or sent as pixels (x11_image.h). SDL keeps the
//   window, its events and the pads; it is never asked for a window
//   surface there, so it never puts an image itself.
// - SDL's surface: elsewhere, the window surface SDL keeps in plain memory.
//
// On the last two, the pixel paths, the picture is drawn right into the
// window's pixels where the window is exactly its size, and nothing is
// copied; in a larger window it is drawn into a buffer of its own and
// scaled into them.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <variant>
#include <vector>

namespace kit::sdl {

class X11Image;    // x11_image.h
class X11Drawing;  // x11_drawing.h

struct RendererDeleter {
  void operator()(SDL_Renderer* renderer) const { SDL_DestroyRenderer(renderer); }
};
struct TextureDeleter {
  void operator()(SDL_Texture* texture) const { SDL_DestroyTexture(texture); }
};
using RendererHandle = std::unique_ptr<SDL_Renderer, RendererDeleter>;
using TextureHandle = std::unique_ptr<SDL_Texture, TextureDeleter>;

struct OpenGlPath {
  RendererHandle renderer;
  TextureHandle texture;  // the picture on the GPU; released before the renderer
  bool vsyncIsTheClock = false;
};

struct LinkPath {
  std::unique_ptr<X11Image> image;      // the window's pixels and their puts
  std::unique_ptr<X11Drawing> drawing;  // none where the server does not draw, or refused to

  LinkPath(std::unique_ptr<X11Image> image, std::unique_ptr<X11Drawing> drawing);
  LinkPath(LinkPath&&) noexcept;
  LinkPath& operator=(LinkPath&&) noexcept;
  ~LinkPath();
};

struct SurfacePath {
  // The window's surface when it was last looked up: SDL makes a new one
  // when the window's size changes.
  const SDL_Surface* surface = nullptr;
  const void* pixels = nullptr;
  // The picture scaled, where the surface's pixels are not four bytes each
  // and SDL converts them.
  std::vector<std::uint32_t> scaledBuffer;
};

using DrawingPath = std::variant<SurfacePath, LinkPath, OpenGlPath>;

// Chooses the way for a window the host just made (hidden), and starts it:
// OpenGL where the window was made for it and a renderer could be had, the
// link where the window is on X11 in a visual it can put, SDL's surface
// elsewhere.
DrawingPath StartDrawingPath(SDL_Window* window);

// After the renderer's device was reset (SDL_RENDER_DEVICE_RESET), when
// SDL says every texture is gone: the OpenGL path gets a new texture for
// the picture, which must then be shown whole. False, with SDL's error,
// where none can be made. The other paths have no device to reset.
bool RestartAfterDeviceReset(DrawingPath& path);

// True when the kit should show the picture with an accelerated (OpenGL)
// renderer, and so make its window for OpenGL: the machine has a GPU the
// user may use (a DRM render node), or SDL's hints ask for an accelerated
// driver. Elsewhere (virtual machines, remote desktops, Xvfb) OpenGL would
// be Mesa's software rasteriser, which costs several times the CPU and
// memory of drawing straight into the window's pixels: the kit then does
// that, and never loads OpenGL. An X display across the network (ssh -X,
// a remote X desktop) is drawn on that way too, GPU or not: OpenGL there
// is indirect and slow, while the link sends only what a frame changed.
// SDL_RENDER_DRIVER and SDL_FRAMEBUFFER_ACCELERATION override the choice.
// It looks at a few names only: no driver is loaded to find out.
bool UseAcceleratedRenderer();

// Whether an X display name (DISPLAY) names a server reached over the
// network, even one on this machine ("localhost:10.0" of ssh -X), rather
// than through a local socket (":0", "unix:0", a socket's path).
bool DisplayIsAcrossTheNetwork(const char* display);

}  // namespace kit::sdl
