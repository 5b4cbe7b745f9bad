// Showing the picture: the Win32 host's Canvas, MustShowWhole
// and Show, and the repaint Windows asks for (see host_state.h for the
// buffers). A frame sends only its damage; a repaint sends everything.
#include <windows.h>

#include <utility>

#include "platform/core/for_hosts.h"
#include "platform/core/host.h"
#include "platform/win32/host_state.h"

namespace kit::win32 {
namespace {

constexpr WORD kBitsPerPixel = 32;

// Rows from the top down (a negative height), four bytes a pixel, blue
// first: the words of kArgbWords.
BITMAPINFO TopDownDib(int widthPx, int heightPx) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = widthPx;
  info.bmiHeader.biHeight = -heightPx;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = kBitsPerPixel;
  info.bmiHeader.biCompression = BI_RGB;
  return info;
}

// Copies a rectangle of a buffer of the given width (its pitch) to the same
// place in the window. The DIB handed over starts at the rectangle's top row
// and holds just its rows, so that where GDI counts a top-down DIB's rows
// from makes no difference.
bool CopyToWindow(HDC dc, const std::uint32_t* pixels, int pitchPx, const WindowRect& rect) {
  const int rows = rect.bottom - rect.top;
  const BITMAPINFO info = TopDownDib(pitchPx, rows);
  const std::uint32_t* top = pixels + static_cast<std::ptrdiff_t>(rect.top) * pitchPx;
  return SetDIBitsToDevice(dc, rect.left, rect.top, static_cast<DWORD>(rect.right - rect.left),
                           static_cast<DWORD>(rows), rect.left, 0, 0, static_cast<UINT>(rows), top,
                           &info, DIB_RGB_COLORS) != 0;
}

}  // namespace

bool Present(HostSession& host, std::span<const PixelRect> damage) {
  const int width = host.clientWidthPx;
  const int height = host.clientHeightPx;
  if (width <= 0 || height <= 0) {
    return true;  // minimised: nothing to show
  }
  // At the picture's size the window is sent the picture itself; larger,
  // the picture scaled into a buffer of the window's size, which is made
  // anew, and filled whole, when that size changes.
  const bool pictureSized = width == kPictureWidthPx && height == kPictureHeightPx;
  if (!pictureSized && host.scaledBuffer.size() != static_cast<std::size_t>(width) * height) {
    host.scaledBuffer.resize(static_cast<std::size_t>(width) * height);
    damage = std::span(&kWholePicture, 1);
  }
  const Picture picture{host.pictureBuffer.data(), kPictureWidthPx, kArgbWords};
  const WindowDamage sent = ScaleDamage(
      picture, damage,
      WindowPixels{pictureSized ? nullptr : host.scaledBuffer.data(), width, height, width});
  const std::uint32_t* pixels = pictureSized ? host.pictureBuffer.data() : host.scaledBuffer.data();
  for (const WindowRect& rect : sent.Rects()) {
    if (!CopyToWindow(host.dc, pixels, width, rect)) {
      return false;
    }
  }
  return true;
}

}  // namespace kit::win32

namespace kit::host {

Picture Canvas() {
  return Picture{win32::TheHost()->pictureBuffer.data(), kPictureWidthPx, kArgbWords};
}

bool MustShowWhole() {
  return std::exchange(win32::TheHost()->showWhole, false);
}

Shown Show(const Frame& frame) {
  if (!win32::Present(*win32::TheHost(), frame.damage)) {
    ReportFailure("cannot show the picture in the window (GDI error " +
                  std::to_string(GetLastError()) + ")");
    return Shown::Failed;
  }
  return Shown::Yes;
}

}  // namespace kit::host
