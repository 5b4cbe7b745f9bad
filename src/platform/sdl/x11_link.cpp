#include "platform/sdl/x11_link.h"

#include <poll.h>

#include <cerrno>
#include <ctime>

namespace kit::sdl {
namespace {

constexpr int kBitsPerPixel = 32;

}  // namespace

std::unique_ptr<X11Link> X11Link::Of(SDL_Window* window) {
  const Xlib* x = LoadedXlib();
  Display* display = X11DisplayOf(window);
  const ::Window xWindow = X11WindowOf(window);
  if (x == nullptr || display == nullptr || xWindow == 0) {
    return nullptr;
  }
  GC gc = x->createGc(display, xWindow, 0, nullptr);
  if (gc == nullptr) {
    return nullptr;
  }
  return std::unique_ptr<X11Link>(new X11Link(*x, display, xWindow, gc));
}

X11Link::X11Link(const Xlib& x, Display* display, ::Window window, GC gc)
    : x_(x), display_(display), window_(window), gc_(gc) {}

X11Link::~X11Link() {
  x_.freeGc(display_, gc_);
}

bool X11Link::TakeSurface(const SDL_Surface& surface) {
  imageReady_ = false;
  XWindowAttributes attributes{};
  if (surface.format->BytesPerPixel * 8 != kBitsPerPixel ||
      x_.getWindowAttributes(display_, window_, &attributes) == 0 || attributes.visual == nullptr ||
      attributes.visual->red_mask != surface.format->Rmask ||
      attributes.visual->green_mask != surface.format->Gmask ||
      attributes.visual->blue_mask != surface.format->Bmask) {
    return false;
  }
  image_ = XImage{};
  image_.width = surface.w;
  image_.height = surface.h;
  image_.format = ZPixmap;
  image_.data = static_cast<char*>(surface.pixels);
  // The pixels are in this machine's byte order; Xlib turns them round for a
  // server of the other.
  image_.byte_order = SDL_BYTEORDER == SDL_BIG_ENDIAN ? MSBFirst : LSBFirst;
  image_.bitmap_unit = kBitsPerPixel;
  image_.bitmap_bit_order = image_.byte_order;
  image_.bitmap_pad = kBitsPerPixel;
  image_.depth = attributes.depth;
  image_.bytes_per_line = surface.pitch;
  image_.bits_per_pixel = kBitsPerPixel;
  image_.red_mask = attributes.visual->red_mask;
  image_.green_mask = attributes.visual->green_mask;
  image_.blue_mask = attributes.visual->blue_mask;
  imageReady_ = x_.initImage(&image_) != 0;
  return imageReady_;
}

void X11Link::Put(std::span<const SDL_Rect> rects) {
  for (const SDL_Rect& rect : rects) {
    x_.putImage(display_, window_, gc_, &image_, rect.x, rect.y, rect.x, rect.y,
                static_cast<unsigned>(rect.w), static_cast<unsigned>(rect.h));
  }
  x_.flush(display_);
}

bool X11Link::SleepWatching(std::chrono::nanoseconds time, int otherSocket) {
  pollfd watched[] = {{ConnectionNumber(display_), POLLIN, 0}, {otherSocket, POLLIN, 0}};
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(time);
  const timespec timeout{static_cast<std::time_t>(seconds.count()),
                         static_cast<long>((time - seconds).count())};
  return ppoll(watched, otherSocket >= 0 ? 2 : 1, &timeout, nullptr) == 0;
}

bool X11Link::HoldsEvents(bool readFirst) const {
  return x_.eventsQueued(display_, readFirst ? QueuedAfterReading : QueuedAlready) > 0;
}

}  // namespace kit::sdl
