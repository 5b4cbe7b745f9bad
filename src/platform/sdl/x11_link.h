// The window's pixels on the X connection, on the surface path: every
// picture the host shows on X11 goes through here, whole or in rectangles,
// scaled or not. SDL keeps the window, its events and the pads; it is never
// asked for a window surface there, so it never puts an image itself.
//
// The image. The window's pixels live in an image of the window's size,
// which the host draws or scales the picture into. Where the X server can
// read this process's memory (MIT-SHM), the image is a shared memory
// segment and large rectangles go by reference; elsewhere (across ssh -X,
// a remote display, a server in another IPC namespace or one that refuses
// the segment for any reason) the image is plain memory and every rectangle
// goes in its request. Which of the two works is found out, not guessed:
// each new image attaches a segment and waits for the server's answer.
//
// Sending. A put is written without waiting for the server: a plain one
// carries its pixels, so the image may be drawn in again at once; a shared
// one is read by the server later, so the image is written again only after
// AwaitReads. A put the server refuses is noted by its serial (see xlib.h):
// a refused shared put drops the shared memory for good, and the picture is
// shown whole again through the plain path.
//
// Watching. SDL's event pump reads the connection, the pads and SDL's own
// queue, and on a frame that changes nothing it costs more than the frame.
// The sleep between frames watches the connection and one more socket (the
// instance lock's) instead, so that the next frame knows whether anything
// came at all (see pump_schedule.h).
#pragma once

#include <SDL.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <span>

#include "platform/core/draw/picture.h"

namespace kit::sdl {

class X11Link {
 public:
  // The window's link; none where the window is not on X11, or where its
  // visual is not four bytes a pixel with a byte a colour (SDL then shows
  // its own surface).
  static std::unique_ptr<X11Link> Of(SDL_Window* window);
  ~X11Link();
  X11Link(const X11Link&) = delete;
  X11Link& operator=(const X11Link&) = delete;

  // Makes the image anew at the window's size, after the window opened or
  // changed its size, and finds out again whether the server reads shared
  // memory (unless it refused it before). False when no memory could be
  // had for it.
  bool MakeImage(int width, int height);
  std::uint32_t* Pixels() const;
  int PitchPx() const;
  int Width() const;
  int Height() const;
  const PixelLayout& Layout() const { return layout_; }
  bool SharesMemory() const;

  // Returns once the server has read every shared put sent so far, so that
  // the image may be written: at once where it is known to have, else after
  // a round trip.
  void AwaitReads();

  // Sends the image's rectangles to the window, without waiting.
  void Put(std::span<const PixelRect> rects);

  enum class Refusal {
    Nothing,
    SharedMemory,  // a shared put was refused: the next image is made in plain memory
    Plain,         // a put with its pixels in it was refused
  };
  // Whether a put sent since the last call was refused, as far as Xlib has
  // read the server's answers. After a refusal the image must be made anew.
  Refusal TakeRefusal();

  // For tests: the server lets go of the shared memory while the link
  // goes on using it, as a server that stops honouring it would.
  void DetachOnTheServer();

  // Sleeps for the time given, watching the connection and the other
  // socket (none if negative). True if the whole sleep passed with nothing
  // to read on either; false as soon as something came, or a signal.
  bool SleepWatching(std::chrono::nanoseconds time, int otherSocket);

  // Whether Xlib holds events it read already, which no sleep sees: the
  // link's own flushes and round trips read the connection too.
  bool HoldsEvents() const;

 private:
  // The connection, the window and the image, in Xlib's types, which only
  // x11_link.cpp sees.
  struct Connection;

  X11Link(std::unique_ptr<Connection> connection, const PixelLayout& layout);

  std::unique_ptr<Connection> c_;
  PixelLayout layout_;
};

// Has every failed request of the process's X connections noted (see
// xlib.h), and a lost connection end the process, before SDL starts: SDL
// keeps the handlers it finds. Nothing where there is no X display.
void HandleXlibFailures();

}  // namespace kit::sdl
