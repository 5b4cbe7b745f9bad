// Showing the picture: the SDL host's Canvas, CanvasLostSinceLastAsked and
// Show (see host_state.h for the two ways). Only the damage of a frame is
// sent: on the surface path as the rectangles of the window it covers (on
// X11 put by the host itself, see x11_link.h), on the OpenGL path as the
// texture's rectangles it covers.
#include <SDL.h>

#include <array>
#include <bit>
#include <utility>

#include "platform/core/damage.h"
#include "platform/core/driver.h"
#include "platform/core/host.h"
#include "platform/sdl/host_state.h"

namespace kit::sdl {
namespace {

constexpr int kBytesPerPixel = 4;

// The layout of a surface with four bytes a pixel, one byte a channel.
std::optional<PixelLayout> LayoutOf(const SDL_PixelFormat& format) {
  const auto byteAligned = [](Uint32 mask) {
    return std::popcount(mask) == 8 && std::countr_zero(mask) % 8 == 0;
  };
  if (format.BytesPerPixel != kBytesPerPixel || !byteAligned(format.Rmask) ||
      !byteAligned(format.Gmask) || !byteAligned(format.Bmask)) {
    return std::nullopt;
  }
  return PixelLayout{std::countr_zero(format.Rmask), std::countr_zero(format.Gmask),
                     std::countr_zero(format.Bmask), format.Amask};
}

void UsePictureBuffer(HostSession& host, const PixelLayout& layout) {
  host.pictureBuffer.resize(static_cast<std::size_t>(kPictureWidthPx) * kPictureHeightPx);
  host.canvas = Picture{host.pictureBuffer.data(), kPictureWidthPx, layout};
  host.canvasIsSurface = false;
}

// Only the damage goes up into the texture; the present is every frame's,
// since it waits for the refresh that is the clock.
bool ShowOnOpenGl(HostSession& host, std::span<const PixelRect> damage) {
  for (const PixelRect& rect : damage) {
    const SDL_Rect area{rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top};
    const std::uint32_t* from = host.pictureBuffer.data() +
                                static_cast<std::size_t>(rect.top) * kPictureWidthPx + rect.left;
    if (SDL_UpdateTexture(host.texture.get(), &area, from, kPictureWidthPx * kBytesPerPixel) != 0) {
      return false;
    }
  }
  SDL_Renderer* renderer = host.renderer.get();
  return SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255) == 0 && SDL_RenderClear(renderer) == 0 &&
         SDL_RenderCopy(renderer, host.texture.get(), nullptr, nullptr) == 0 &&
         (SDL_RenderPresent(renderer), true);
}

// Rare: a display of fewer bits a pixel. SDL converts the scaled picture,
// all of it.
bool ConvertIntoSurface(HostSession& host, SDL_Surface& surface, const Placement& placement) {
  host.scaledBuffer.resize(static_cast<std::size_t>(surface.w) * surface.h);
  ScaleInto(host.canvas, host.scaledBuffer.data(), surface.w, surface.h, surface.w, placement);
  return SDL_ConvertPixels(surface.w, surface.h, SDL_PIXELFORMAT_ARGB8888, host.scaledBuffer.data(),
                           surface.w * kBytesPerPixel, surface.format->format, surface.pixels,
                           surface.pitch) == 0;
}

// Only the damage is scaled into the surface, where the picture is not the
// surface itself, and only the damage is sent to the display server; a
// frame without damage sends nothing.
bool ShowOnSurface(HostSession& host, std::span<const PixelRect> damage) {
  if (damage.empty()) {
    return true;
  }
  SDL_Surface* surface = SDL_GetWindowSurface(host.window.get());
  if (surface == nullptr) {
    return false;
  }
  if (surface != host.surface || surface->pixels != host.surfacePixels) {
    // SDL gave the window a new surface before the change of size reached
    // the events (full screen switched within them): this frame went into
    // the one gone. The picture moves, and the next frame is shown whole.
    return FindCanvas(host);
  }
  const bool whole = IsWholePicture(damage) || damage.size() > Damage::kMaxRects;
  const Placement placement = PlacementIn(surface->w, surface->h);
  auto* const pixels = static_cast<std::uint32_t*>(surface->pixels);
  const int pitchPx = surface->pitch / kBytesPerPixel;
  if (host.canvasIsSurface) {
    // Drawn in place.
  } else if (surface->format->BytesPerPixel != kBytesPerPixel) {
    if (!ConvertIntoSurface(host, *surface, placement)) {
      return false;
    }
  } else if (whole) {
    ScaleInto(host.canvas, pixels, surface->w, surface->h, pitchPx, placement);
  } else {
    for (const PixelRect& rect : damage) {
      ScaleRectInto(host.canvas, rect, pixels, surface->w, surface->h, pitchPx, placement);
    }
  }
  if (whole) {
    host.sdlShowedSinceLastLook = true;
    return SDL_UpdateWindowSurface(host.window.get()) == 0;
  }
  std::array<SDL_Rect, Damage::kMaxRects> sent{};
  int count = 0;
  for (const PixelRect& rect : damage) {
    const PixelRect out = ScaledRect(rect, surface->w, surface->h, placement);
    if (!out.Empty()) {
      sent[count++] = SDL_Rect{out.left, out.top, out.right - out.left, out.bottom - out.top};
    }
  }
  if (count == 0) {
    return true;
  }
  if (host.x11 && host.x11->HasSurface()) {
    host.x11->Put(std::span(sent.data(), count));
    return true;
  }
  host.sdlShowedSinceLastLook = true;
  return SDL_UpdateWindowSurfaceRects(host.window.get(), sent.data(), count) == 0;
}

}  // namespace

bool FindCanvas(HostSession& host) {
  host.sizeChanged = false;
  host.canvasLost = true;
  if (host.renderer) {
    if (host.pictureBuffer.empty()) {
      UsePictureBuffer(host, kArgbWords);
    }
    return true;
  }
  SDL_Surface* surface = SDL_GetWindowSurface(host.window.get());
  if (surface == nullptr) {
    return false;
  }
  host.surface = surface;
  host.surfacePixels = surface->pixels;
  if (host.x11) {
    host.x11->TakeSurface(*surface);
  }
  const std::optional<PixelLayout> layout = LayoutOf(*surface->format);
  if (layout && surface->w == kPictureWidthPx && surface->h == kPictureHeightPx &&
      !SDL_MUSTLOCK(surface)) {
    host.canvas = Picture{static_cast<std::uint32_t*>(surface->pixels),
                          surface->pitch / kBytesPerPixel, *layout};
    host.canvasIsSurface = true;
  } else {
    UsePictureBuffer(host, layout.value_or(kArgbWords));
  }
  return true;
}

}  // namespace kit::sdl

namespace kit::host {

Picture Canvas() {
  return sdl::TheHost()->canvas;
}

bool CanvasLostSinceLastAsked() {
  return std::exchange(sdl::TheHost()->canvasLost, false);
}

bool Show(std::span<const PixelRect> damage) {
  sdl::HostSession& host = *sdl::TheHost();
  if (!(host.renderer ? sdl::ShowOnOpenGl(host, damage) : sdl::ShowOnSurface(host, damage))) {
    ReportFailure("cannot show the picture in the window (" + sdl::SdlError() + ")");
    return false;
  }
  return true;
}

bool VsyncIsTheClock() {
  return sdl::TheHost()->vsyncIsTheClock;
}

}  // namespace kit::host
