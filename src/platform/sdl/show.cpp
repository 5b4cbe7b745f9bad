// Showing the picture: the SDL host's Canvas and Show (see host_state.h for
// the two ways).
#include <SDL.h>

#include <bit>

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

bool ShowOnOpenGl(HostSession& host) {
  SDL_Renderer* renderer = host.renderer.get();
  return SDL_UpdateTexture(host.texture.get(), nullptr, host.pictureBuffer.data(),
                           kPictureWidthPx * kBytesPerPixel) == 0 &&
         SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255) == 0 && SDL_RenderClear(renderer) == 0 &&
         SDL_RenderCopy(renderer, host.texture.get(), nullptr, nullptr) == 0 &&
         (SDL_RenderPresent(renderer), true);
}

bool ShowOnSurface(HostSession& host) {
  SDL_Surface* surface = SDL_GetWindowSurface(host.window.get());
  if (surface == nullptr) {
    return false;
  }
  if (!host.canvasIsSurface) {
    const Placement placement = PlacementIn(surface->w, surface->h);
    if (surface->format->BytesPerPixel == kBytesPerPixel) {
      ScaleInto(host.canvas, static_cast<std::uint32_t*>(surface->pixels), surface->w, surface->h,
                surface->pitch / kBytesPerPixel, placement);
    } else {
      // Rare: a display of fewer bits a pixel. SDL converts the scaled
      // picture.
      host.scaledBuffer.resize(static_cast<std::size_t>(surface->w) * surface->h);
      ScaleInto(host.canvas, host.scaledBuffer.data(), surface->w, surface->h, surface->w,
                placement);
      if (SDL_ConvertPixels(surface->w, surface->h, SDL_PIXELFORMAT_ARGB8888,
                            host.scaledBuffer.data(), surface->w * kBytesPerPixel,
                            surface->format->format, surface->pixels, surface->pitch) != 0) {
        return false;
      }
    }
  }
  return SDL_UpdateWindowSurface(host.window.get()) == 0;
}

}  // namespace

bool FindCanvas(HostSession& host) {
  host.sizeChanged = false;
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

bool Show() {
  sdl::HostSession& host = *sdl::TheHost();
  if (!(host.renderer ? sdl::ShowOnOpenGl(host) : sdl::ShowOnSurface(host))) {
    ReportFailure("cannot show the picture in the window (" + sdl::SdlError() + ")");
    return false;
  }
  return true;
}

bool VsyncIsTheClock() {
  return sdl::TheHost()->vsyncIsTheClock;
}

}  // namespace kit::host
