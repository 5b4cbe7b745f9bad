/*
 * Copies a window's pixels out of the X server through an XImage, and returns an empty vector when
 * any step cannot be done.
 */
#include "server_pixels.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "platform/sdl/xlib.h"

std::vector<std::uint32_t> ServerPixels(SDL_Window* window, int widthPx, int heightPx) {
  Display* display = kit::sdl::X11DisplayOf(window);
  if (display == nullptr) {
    return {};
  }
  // Waits until the server has handled the requests already sent, so the image includes their
  // drawing.
  XSync(display, False);
  XImage* image =
      XGetImage(display, kit::sdl::X11WindowOf(window), 0, 0, static_cast<unsigned>(widthPx),
                static_cast<unsigned>(heightPx), AllPlanes, ZPixmap);
  if (image == nullptr) {
    return {};
  }
  std::vector<std::uint32_t> pixels;
  if (image->bits_per_pixel == 32) {
    const auto colour =
        static_cast<std::uint32_t>(image->red_mask | image->green_mask | image->blue_mask);
    pixels.reserve(static_cast<std::size_t>(widthPx) * heightPx);
    for (int y = 0; y < heightPx; ++y) {
      // Rows start bytes_per_line apart, which can exceed widthPx * 4 when they are padded.
      const auto* row =
          reinterpret_cast<const std::uint32_t*>(image->data + y * image->bytes_per_line);
      for (int x = 0; x < widthPx; ++x) {
        pixels.push_back(row[x] & colour);
      }
    }
  }
  XDestroyImage(image);
  return pixels;
}
