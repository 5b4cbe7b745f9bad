// Showing the picture: the SDL host's Canvas, MustShowWhole and Show, on
// each way to show it (see drawing_path.h). Only the damage of a frame is
// sent: through the link as the window's rectangles it covers, drawn by
// the server from the frame's list where it can (x11_drawing.h), else put
// as pixels (x11_image.h); on SDL's surface as the same rectangles, by
// SDL; on OpenGL as the texture's rectangles it covers.
#include <SDL.h>

#include <array>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "platform/core/for_hosts.h"
#include "platform/core/host.h"
#include "platform/sdl/host_state.h"
#include "platform/sdl/x11_drawing.h"
#include "platform/sdl/x11_image.h"
#include "platform/sdl/xlib.h"

namespace kit::sdl {
namespace {

constexpr int kBytesPerPixel = 4;

// What came of showing a frame on a path, and the cause of a failure.
struct Outcome {
  host::Shown shown = host::Shown::Yes;
  std::string cause;
};

Outcome FailedBecause(std::string cause) {
  return {host::Shown::Failed, std::move(cause)};
}

// The canvas is found anew: this frame is lost, and the next is shown
// whole.
Outcome LoseTheFrame(HostSession& host) {
  if (Failure failure = FindCanvas(host)) {
    return FailedBecause(std::move(*failure));
  }
  return {host::Shown::Lost, {}};
}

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

// Only the damage goes up into the texture. Where vsync is the clock every
// frame presents, since the present waits for the refresh; elsewhere a
// frame without damage presents nothing, and a still screen costs the GPU
// nothing.
Outcome ShowOn(HostSession& host, OpenGlPath& openGl, const host::Frame& frame) {
  if (frame.damage.empty() && !openGl.vsyncIsTheClock) {
    return {};
  }
  for (const PixelRect& rect : frame.damage) {
    const SDL_Rect area{rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top};
    const std::uint32_t* from = host.pictureBuffer.data() +
                                static_cast<std::size_t>(rect.top) * kPictureWidthPx + rect.left;
    if (SDL_UpdateTexture(openGl.texture.get(), &area, from, kPictureWidthPx * kBytesPerPixel) !=
        0) {
      return FailedBecause(SdlError());
    }
  }
  SDL_Renderer* renderer = openGl.renderer.get();
  if (SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255) != 0 || SDL_RenderClear(renderer) != 0 ||
      SDL_RenderCopy(renderer, openGl.texture.get(), nullptr, nullptr) != 0) {
    return FailedBecause(SdlError());
  }
  SDL_RenderPresent(renderer);
  return {};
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
// that frame: the next is shown whole as pixels, in plain requests. Each
// is told once, when it is given up.
Outcome ShowOn(HostSession& host, LinkPath& link, const host::Frame& frame) {
  const Refused refused = TakeRefusals(link.image->XDisplay());
  if (refused.plainPut) {
    return FailedBecause("the X server refused the picture");
  }
  bool givenUp = false;
  if (refused.sharedPut && !link.image->GaveUpSharedMemory()) {
    Notice(
        "the X server refused the picture in shared memory; it goes through the connection from "
        "now on");
    link.image->GiveUpSharedMemory();
    givenUp = true;
  }
  if (refused.drawing && link.drawing) {
    Notice("the X server refused to draw the picture; it goes as pixels from now on");
    link.drawing.reset();
    givenUp = true;
  }
  if (givenUp) {
    return LoseTheFrame(host);
  }
  if (frame.damage.empty()) {
    return {};
  }
  X11Image& image = *link.image;
  int width = 0;
  int height = 0;
  SDL_GetWindowSizeInPixels(host.window.get(), &width, &height);
  if (width != image.Width() || height != image.Height()) {
    // The window took a new size before the change reached the events
    // (full screen switched within them): this frame went into the image
    // of the old size.
    return LoseTheFrame(host);
  }
  if (link.drawing && frame.listIsWhole) {
    // The image is not written: outside the damage no put reads it, and
    // the pixels put in a later frame are scaled into it then.
    link.drawing->Draw(frame.ops, frame.damage, width, height);
    return {};
  }
  image.Put(ScaleDamage(host.canvas, frame.damage,
                        WindowPixelsOf(host, image.PixelsToWrite(), width, height, image.PitchPx()))
                .Rects());
  return {};
}

// Off X11 SDL shows its window surface: only the damage is scaled into it,
// and only the damage is sent to the display server.
Outcome ShowOn(HostSession& host, SurfacePath& onTheSurface, const host::Frame& frame) {
  if (frame.damage.empty()) {
    return {};
  }
  SDL_Surface* surface = SDL_GetWindowSurface(host.window.get());
  if (surface == nullptr) {
    return FailedBecause(SdlError());
  }
  if (surface != onTheSurface.surface || surface->pixels != onTheSurface.pixels) {
    // SDL gave the window a new surface before the change of size reached
    // the events: this frame went into the one gone.
    return LoseTheFrame(host);
  }
  if (surface->format->BytesPerPixel != kBytesPerPixel) {
    if (!ConvertIntoSurface(host.canvas, onTheSurface.scaledBuffer, *surface,
                            PlacementIn(surface->w, surface->h)) ||
        SDL_UpdateWindowSurface(host.window.get()) != 0) {
      return FailedBecause(SdlError());
    }
    return {};
  }
  const WindowDamage sent =
      ScaleDamage(host.canvas, frame.damage,
                  WindowPixelsOf(host, static_cast<std::uint32_t*>(surface->pixels), surface->w,
                                 surface->h, surface->pitch / kBytesPerPixel));
  std::array<SDL_Rect, kMaxDamageRects> rects{};
  int count = 0;
  for (const WindowRect& out : sent.Rects()) {
    rects[count++] = SDL_Rect{out.left, out.top, out.right - out.left, out.bottom - out.top};
  }
  const int updated = sent.Whole() ? SDL_UpdateWindowSurface(host.window.get())
                      : count == 0
                          ? 0
                          : SDL_UpdateWindowSurfaceRects(host.window.get(), rects.data(), count);
  return updated == 0 ? Outcome{} : FailedBecause(SdlError());
}

// Where the picture is drawn: in the window's own pixels where they are
// the picture's size and layout, else in a buffer of its own.
void PlaceCanvas(HostSession& host, std::uint32_t* pixels, int width, int height, int pitchPx,
                 const std::optional<PixelLayout>& layout) {
  if (layout && width == kPictureWidthPx && height == kPictureHeightPx) {
    host.canvas = Picture{pixels, pitchPx, *layout};
    host.canvasIsWindow = true;
  } else {
    UsePictureBuffer(host, layout.value_or(kArgbWords));
  }
}

Failure FindCanvasOn(HostSession& host, const OpenGlPath&) {
  if (host.pictureBuffer.empty()) {
    UsePictureBuffer(host, kArgbWords);
  }
  return std::nullopt;
}

Failure FindCanvasOn(HostSession& host, LinkPath& link) {
  X11Image& image = *link.image;
  int width = 0;
  int height = 0;
  SDL_GetWindowSizeInPixels(host.window.get(), &width, &height);
  if (!image.Make(width, height)) {
    return "no memory for the window's " + std::to_string(width) + " x " + std::to_string(height) +
           " pixels";
  }
  PlaceCanvas(host, image.PixelsToWrite(), width, height, image.PitchPx(), image.Layout());
  return std::nullopt;
}

Failure FindCanvasOn(HostSession& host, SurfacePath& onTheSurface) {
  SDL_Surface* surface = SDL_GetWindowSurface(host.window.get());
  if (surface == nullptr) {
    return SdlError();
  }
  onTheSurface.surface = surface;
  onTheSurface.pixels = surface->pixels;
  std::optional<PixelLayout> layout = LayoutOf(*surface->format);
  if (SDL_MUSTLOCK(surface)) {
    layout.reset();
  }
  PlaceCanvas(host, static_cast<std::uint32_t*>(surface->pixels), surface->w, surface->h,
              surface->pitch / kBytesPerPixel, layout);
  return std::nullopt;
}

}  // namespace

Failure FindCanvas(HostSession& host) {
  host.sizeChanged = false;
  host.showWhole = true;
  return std::visit([&host](auto& path) { return FindCanvasOn(host, path); }, host.path);
}

}  // namespace kit::sdl

namespace kit::host {

Picture Canvas() {
  sdl::HostSession& host = *sdl::TheHost();
  if (sdl::LinkPath* link = host.Link(); link != nullptr && host.canvasIsWindow) {
    // The canvas is the link's image, which the server may still be reading.
    host.canvas.pixels = link->image->PixelsToWrite();
  }
  return host.canvas;
}

bool MustShowWhole() {
  return std::exchange(sdl::TheHost()->showWhole, false);
}

Shown Show(const Frame& frame) {
  sdl::HostSession& host = *sdl::TheHost();
  const sdl::Outcome outcome =
      std::visit([&](auto& path) { return sdl::ShowOn(host, path, frame); }, host.path);
  if (outcome.shown == Shown::Failed) {
    ReportFailure("cannot show the picture in the window (" + outcome.cause + ")");
  }
  return outcome.shown;
}

bool VsyncIsTheClock() {
  const auto* openGl = std::get_if<sdl::OpenGlPath>(&sdl::TheHost()->path);
  return openGl != nullptr && openGl->vsyncIsTheClock;
}

}  // namespace kit::host
