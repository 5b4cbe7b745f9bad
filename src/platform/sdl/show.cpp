// Showing the picture: the SDL host's Canvas, MustShowWhole and Show, on
// each way to show it (see drawing_path.h). Only the damage of a frame is
// sent: through the link as the window's rectangles it covers, drawn by
// the server from the frame's list where it can, else put as pixels (see
// x11_link.h); on SDL's surface as the same rectangles, by SDL; on OpenGL
// as the texture's rectangles it covers.
#include <SDL.h>

#include <array>
#include <utility>
#include <variant>
#include <vector>

#include "platform/core/for_hosts.h"
#include "platform/core/host.h"
#include "platform/sdl/host_state.h"

namespace kit::sdl {
namespace {

constexpr int kBytesPerPixel = 4;

// The layout of a surface with four bytes a pixel, one byte a channel.
std::optional<PixelLayout> LayoutOf(const SDL_PixelFormat& format) {
  if (format.BytesPerPixel != kBytesPerPixel) {
    return std::nullopt;
  }
  return LayoutOfMasks(format.Rmask, format.Gmask, format.Bmask, format.Amask);
}

void UsePictureBuffer(HostSession& host, const PixelLayout& layout) {
  host.pictureBuffer.resize(static_cast<std::size_t>(kPictureWidthPx) * kPictureHeightPx);
  host.canvas = Picture{host.pictureBuffer.data(), kPictureWidthPx, layout};
  host.canvasIsWindow = false;
}

// Only the damage goes up into the texture; the present is every frame's,
// since it waits for the refresh that is the clock.
bool ShowOn(HostSession& host, OpenGlPath& openGl, std::span<const PixelRect> damage) {
  for (const PixelRect& rect : damage) {
    const SDL_Rect area{rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top};
    const std::uint32_t* from = host.pictureBuffer.data() +
                                static_cast<std::size_t>(rect.top) * kPictureWidthPx + rect.left;
    if (SDL_UpdateTexture(openGl.texture.get(), &area, from, kPictureWidthPx * kBytesPerPixel) !=
        0) {
      return false;
    }
  }
  SDL_Renderer* renderer = openGl.renderer.get();
  return SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255) == 0 && SDL_RenderClear(renderer) == 0 &&
         SDL_RenderCopy(renderer, openGl.texture.get(), nullptr, nullptr) == 0 &&
         (SDL_RenderPresent(renderer), true);
}

// Rare: a display of fewer bits a pixel, off X11. SDL converts the scaled
// picture, all of it.
bool ConvertIntoSurface(const Picture& canvas, std::vector<std::uint32_t>& scaled,
                        SDL_Surface& surface, const Placement& placement) {
  scaled.resize(static_cast<std::size_t>(surface.w) * surface.h);
  ScaleInto(canvas, scaled.data(), surface.w, surface.h, surface.w, placement);
  return SDL_ConvertPixels(surface.w, surface.h, SDL_PIXELFORMAT_ARGB8888, scaled.data(),
                           surface.w * kBytesPerPixel, surface.format->format, surface.pixels,
                           surface.pitch) == 0;
}

// The window's pixels the picture is shown in: none to scale into where
// it is drawn in them itself.
WindowPixels WindowPixelsOf(const HostSession& host, std::uint32_t* pixels, int width, int height,
                            int pitchPx) {
  return WindowPixels{host.canvasIsWindow ? nullptr : pixels, width, height, pitchPx};
}

// On X11 every picture goes through the link: drawn by the server from the
// frame's list where it draws and the list is the whole picture, else as
// pixels. A put the server refused ends the game where nothing else can
// show the picture; a refused shared put or drawing request only costs
// that frame: the next is shown whole as pixels, in plain requests.
bool ShowOn(HostSession& host, LinkPath& onTheLink, std::span<const PixelRect> damage) {
  X11Link& link = *onTheLink.link;
  switch (link.TakeRefusal()) {
    case X11Link::Refusal::Nothing:
      break;
    case X11Link::Refusal::SharedMemory:
      host::Say(
          "minigame: the X server refused the picture in shared memory; it goes through the "
          "connection from now on");
      return FindCanvas(host);
    case X11Link::Refusal::Drawing:
      host::Say(
          "minigame: the X server refused to draw the picture; it goes as pixels from now on");
      return FindCanvas(host);
    case X11Link::Refusal::Plain:
      SDL_SetError("the X server refused the picture");
      return false;
  }
  if (damage.empty()) {
    return true;
  }
  int width = 0;
  int height = 0;
  SDL_GetWindowSizeInPixels(host.window.get(), &width, &height);
  if (width != link.Width() || height != link.Height()) {
    // The window took a new size before the change reached the events
    // (full screen switched within them): this frame went into the image
    // of the old size. The image is made anew and the next frame is shown
    // whole.
    return FindCanvas(host);
  }
  if (const FrameDrawing::Shown frame = FrameShown(); link.DrawsOnTheServer() && frame.whole) {
    // The image is not written: outside the damage no put reads it, and
    // the pixels put in a later frame are scaled into it then.
    link.Draw(frame.ops, damage);
    return true;
  }
  link.Put(ScaleDamage(host.canvas, damage,
                       WindowPixelsOf(host, link.PixelsToWrite(), width, height, link.PitchPx()))
               .Rects());
  return true;
}

// Off X11 SDL shows its window surface: only the damage is scaled into it,
// and only the damage is sent to the display server.
bool ShowOn(HostSession& host, SurfacePath& onTheSurface, std::span<const PixelRect> damage) {
  if (damage.empty()) {
    return true;
  }
  SDL_Surface* surface = SDL_GetWindowSurface(host.window.get());
  if (surface == nullptr) {
    return false;
  }
  if (surface != onTheSurface.surface || surface->pixels != onTheSurface.pixels) {
    // SDL gave the window a new surface before the change of size reached
    // the events: this frame went into the one gone. The picture moves, and
    // the next frame is shown whole.
    return FindCanvas(host);
  }
  if (surface->format->BytesPerPixel != kBytesPerPixel) {
    return ConvertIntoSurface(host.canvas, onTheSurface.scaledBuffer, *surface,
                              PlacementIn(surface->w, surface->h)) &&
           SDL_UpdateWindowSurface(host.window.get()) == 0;
  }
  const WindowDamage sent =
      ScaleDamage(host.canvas, damage,
                  WindowPixelsOf(host, static_cast<std::uint32_t*>(surface->pixels), surface->w,
                                 surface->h, surface->pitch / kBytesPerPixel));
  if (sent.Whole()) {
    return SDL_UpdateWindowSurface(host.window.get()) == 0;
  }
  std::array<SDL_Rect, kMaxDamageRects> rects{};
  int count = 0;
  for (const WindowRect& out : sent.Rects()) {
    rects[count++] = SDL_Rect{out.left, out.top, out.right - out.left, out.bottom - out.top};
  }
  return count == 0 || SDL_UpdateWindowSurfaceRects(host.window.get(), rects.data(), count) == 0;
}

// Where the picture is drawn: in the window's own pixels where they are
// the picture's size and layout, else in a buffer of its own.
void DrawIn(HostSession& host, std::uint32_t* pixels, int width, int height, int pitchPx,
            const std::optional<PixelLayout>& layout) {
  if (layout && width == kPictureWidthPx && height == kPictureHeightPx) {
    host.canvas = Picture{pixels, pitchPx, *layout};
    host.canvasIsWindow = true;
  } else {
    UsePictureBuffer(host, layout.value_or(kArgbWords));
  }
}

bool FindCanvasOn(HostSession& host, const OpenGlPath&) {
  if (host.pictureBuffer.empty()) {
    UsePictureBuffer(host, kArgbWords);
  }
  return true;
}

bool FindCanvasOn(HostSession& host, LinkPath& onTheLink) {
  X11Link& link = *onTheLink.link;
  int width = 0;
  int height = 0;
  SDL_GetWindowSizeInPixels(host.window.get(), &width, &height);
  if (!link.MakeImage(width, height)) {
    SDL_SetError("no memory for the window's %d x %d pixels", width, height);
    return false;
  }
  DrawIn(host, link.PixelsToWrite(), width, height, link.PitchPx(), link.Layout());
  return true;
}

bool FindCanvasOn(HostSession& host, SurfacePath& onTheSurface) {
  SDL_Surface* surface = SDL_GetWindowSurface(host.window.get());
  if (surface == nullptr) {
    return false;
  }
  onTheSurface.surface = surface;
  onTheSurface.pixels = surface->pixels;
  std::optional<PixelLayout> layout = LayoutOf(*surface->format);
  if (SDL_MUSTLOCK(surface)) {
    layout.reset();
  }
  DrawIn(host, static_cast<std::uint32_t*>(surface->pixels), surface->w, surface->h,
         surface->pitch / kBytesPerPixel, layout);
  return true;
}

}  // namespace

bool FindCanvas(HostSession& host) {
  host.sizeChanged = false;
  host.showWhole = true;
  return std::visit([&host](auto& path) { return FindCanvasOn(host, path); }, host.path);
}

}  // namespace kit::sdl

namespace kit::host {

Picture Canvas() {
  sdl::HostSession& host = *sdl::TheHost();
  if (sdl::X11Link* link = host.Link(); link != nullptr && host.canvasIsWindow) {
    // The canvas is the link's image, which the server may still be reading.
    host.canvas.pixels = link->PixelsToWrite();
  }
  return host.canvas;
}

bool MustShowWhole() {
  return std::exchange(sdl::TheHost()->showWhole, false);
}

bool Show(std::span<const PixelRect> damage) {
  sdl::HostSession& host = *sdl::TheHost();
  const bool shown =
      std::visit([&](auto& path) { return sdl::ShowOn(host, path, damage); }, host.path);
  if (!shown) {
    ReportFailure("cannot show the picture in the window (" + sdl::SdlError() + ")");
    return false;
  }
  return true;
}

bool VsyncIsTheClock() {
  const auto* openGl = std::get_if<sdl::OpenGlPath>(&sdl::TheHost()->path);
  return openGl != nullptr && openGl->vsyncIsTheClock;
}

}  // namespace kit::host
