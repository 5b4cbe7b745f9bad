// The window's connection to the X server, on the surface path: what the
// host does through it itself rather than through SDL.
//
// Sending. SDL shows its window surface's rectangles and then waits for the
// server to have done with them (XSync), a round trip every frame. Where a
// switch between processes is dear, as in a virtual machine, that wait
// costs the program and the server as much as all the rest of the frame.
// The host puts the rectangles itself, each an image in its request, and
// sends them without waiting: the server has its copy of the pixels once
// the request is written, so the surface may be drawn in again at once.
// Across a link the requests are what SDL would send there too. A whole
// picture (the window resized or uncovered) still goes through SDL, which
// hands a server on this machine its memory (MIT-SHM) instead of writing
// megabytes down the connection.
//
// Watching. SDL's event pump reads the connection, the pads and SDL's own
// queue, and on a frame that changes nothing it costs more than the frame.
// The sleep between frames watches the connection and one more socket
// (the instance lock's) instead, so that the next frame knows whether
// anything came at all (see events.cpp).
#pragma once

#include <SDL.h>
#include <X11/Xlib.h>

#include <chrono>
#include <memory>
#include <span>

#include "platform/sdl/xlib.h"

namespace kit::sdl {

class X11Link {
 public:
  // The window's link; none where the window is not on X11.
  static std::unique_ptr<X11Link> Of(SDL_Window* window);
  ~X11Link();
  X11Link(const X11Link&) = delete;
  X11Link& operator=(const X11Link&) = delete;

  // Takes the surface's pixels for Put, after the window's surface was
  // looked up. False where they are not the window's own pixel format, four
  // bytes a pixel; SDL then shows the surface.
  bool TakeSurface(const SDL_Surface& surface);
  bool HasSurface() const { return imageReady_; }

  // Sends the surface's rectangles to the window, without waiting. What the
  // connection held meanwhile is then in Xlib's queue: the flush reads it.
  void Put(std::span<const SDL_Rect> rects);

  // Sleeps for the time given, watching the connection and the other
  // socket (none if negative). True if the whole sleep passed with nothing
  // to read on either; false as soon as something came, or a signal.
  bool SleepWatching(std::chrono::nanoseconds time, int otherSocket);

  // Whether Xlib holds events it read already, which no sleep sees; with
  // readFirst, after reading what came meanwhile too (a request written and
  // waited for elsewhere may have had the connection read, into a queue
  // Xlib looks at only so).
  bool HoldsEvents(bool readFirst) const;

 private:
  X11Link(const Xlib& x, Display* display, ::Window window, GC gc);

  const Xlib& x_;
  Display* display_;
  ::Window window_;
  GC gc_;
  XImage image_{};
  bool imageReady_ = false;
};

}  // namespace kit::sdl
