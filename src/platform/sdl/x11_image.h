// The window's pixels on the X connection, where the X11 link shows the
// pictures (see drawing_path.h): an image of the window's size, which the
// host draws or scales the picture into, and the puts that send its
// rectangles to the window.
//
// Where the X server can read this process's memory (MIT-SHM), the image
// is a shared memory segment and large rectangles go by reference;
// elsewhere (across ssh -X, a remote display, a server in another IPC
// namespace or one that refuses the segment for any reason) the image is
// plain memory and every rectangle goes in its request. Which of the two
// works is found out, not guessed: each new image attaches a segment and
// waits for the server's answer.
//
// A put is written without waiting for the server: a plain one carries its
// pixels, so the image may be drawn in again at once; a shared one is read
// by the server later, so the image is written again only through
// PixelsToWrite. Every put is noted in the connection's request log
// (xlib.h), which says later whether the server refused it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "platform/core/host.h"
#include "platform/sdl/xlib.h"

namespace kit::sdl {

class X11Image {
 public:
  // The window's image; none where its visual is not four bytes a pixel
  // with a byte a colour (SDL then shows its own surface).
  static std::unique_ptr<X11Image> Of(const XTarget& target);
  ~X11Image();

  // Makes the image anew at the window's size, after the window opened or
  // changed its size, and finds out again whether the server reads shared
  // memory (unless it refused it before). False when no memory could be
  // had for it.
  bool Make(int width, int height);
  // The image's pixels, to be written: once the server has read every
  // shared put sent so far from them, at once where it is known to have,
  // else after a round trip.
  std::uint32_t* PixelsToWrite();
  int PitchPx() const;
  int Width() const;
  int Height() const;
  const PixelLayout& Layout() const { return layout_; }
  bool SharesMemory() const { return segment_.shmaddr != nullptr; }

  // Sends the image's rectangles to the window, without waiting.
  void Put(std::span<const WindowRect> rects);

  // After the server refused a shared put: every image from the next on is
  // made in plain memory.
  void GiveUpSharedMemory() { sharedRefused_ = true; }
  bool GaveUpSharedMemory() const { return sharedRefused_; }

  // The connection the image's requests go on, whose request log says
  // whether the server refused them.
  Display* XDisplay() const { return target_.display; }

  // For tests: the server lets go of the shared memory while the image
  // goes on using it, as a server that stops honouring it would.
  void DetachOnTheServer();

 private:
  X11Image(const XTarget& target, GC gc, const PixelLayout& layout);

  // Keeps an image Xlib made, if it is four bytes a pixel; else drops it.
  // The image kept, or null.
  XImage* Keep(XImage* made);
  // Attaches a segment for an image of the size; false, with nothing
  // attached, where the server does not read it.
  bool AttachShared(int width, int height);
  void Release();

  struct ImageDeleter {
    void operator()(XImage* image) const {
      image->data = nullptr;  // memory of the image's own, freed by it
      XDestroyImage(image);
    }
  };

  XTarget target_;
  GC gc_;
  PixelLayout layout_;
  bool sharedRefused_ = false;  // for the connection's life
  std::unique_ptr<XImage, ImageDeleter> image_;
  XShmSegmentInfo segment_{};
  std::vector<std::uint32_t> plain_;
  unsigned long lastSharedPut_ = 0;  // 0: the server owes no read
};

}  // namespace kit::sdl
