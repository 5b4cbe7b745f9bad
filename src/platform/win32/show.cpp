// Showing the picture: the Win32 host's Canvas and Show, and the repaint
// Windows asks for (see host_state.h for the buffers).
#include <windows.h>

#include "platform/core/driver.h"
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

bool CopyToWindow(HDC dc, const std::uint32_t* pixels, int widthPx, int heightPx) {
  const BITMAPINFO info = TopDownDib(widthPx, heightPx);
  return SetDIBitsToDevice(dc, 0, 0, widthPx, heightPx, 0, 0, 0, heightPx, pixels, &info,
                           DIB_RGB_COLORS) != 0;
}

}  // namespace

bool Present(HostSession& host) {
  const int width = host.clientWidthPx;
  const int height = host.clientHeightPx;
  if (width <= 0 || height <= 0) {
    return true;  // minimised: nothing to show
  }
  if (width == kPictureWidthPx && height == kPictureHeightPx) {
    return CopyToWindow(host.dc, host.pictureBuffer.data(), width, height);
  }
  host.scaledBuffer.resize(static_cast<std::size_t>(width) * height);
  const Picture picture{host.pictureBuffer.data(), kPictureWidthPx, kArgbWords};
  ScaleInto(picture, host.scaledBuffer.data(), width, height, width, PlacementIn(width, height));
  return CopyToWindow(host.dc, host.scaledBuffer.data(), width, height);
}

}  // namespace kit::win32

namespace kit::host {

Picture Canvas() {
  return Picture{win32::TheHost()->pictureBuffer.data(), kPictureWidthPx, kArgbWords};
}

bool Show() {
  if (!win32::Present(*win32::TheHost())) {
    ReportFailure("cannot show the picture in the window (GDI error " +
                  std::to_string(GetLastError()) + ")");
    return false;
  }
  return true;
}

}  // namespace kit::host
