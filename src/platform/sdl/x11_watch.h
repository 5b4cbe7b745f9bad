// Watching the X connection, where the window is on X11, whatever shows
// the pictures (see drawing_path.h).
//
// SDL's event pump reads the connection, the pads and SDL's own queue, and
// on a frame that changes nothing it costs more than the frame. The sleep
// between frames and the wait for events watch the connection and one more
// socket (the instance lock's) instead: a later launch of the game ends
// the wait at once, and the next frame knows whether anything came at all
// (see pump_schedule.h).
#pragma once

#include <SDL.h>

#include <chrono>
#include <optional>

struct _XDisplay;  // Xlib's Display, which only x11_watch.cpp sees

namespace kit::sdl {

class X11Watch {
 public:
  // The watch of the window's connection; none where the window is not on
  // X11.
  static std::optional<X11Watch> Of(SDL_Window* window);

  // Sleeps for the time given, watching the connection and the other
  // socket (none if negative). True if the whole sleep passed with nothing
  // to read on either; false as soon as something came, or a signal.
  bool SleepWatching(std::chrono::nanoseconds time, int otherSocket) const;

  // Whether Xlib or the library under it holds events it read already,
  // which no sleep sees: the host's own flushes and round trips read the
  // connection too, and so does an OpenGL driver's present.
  bool HoldsEvents() const;

 private:
  explicit X11Watch(_XDisplay* display) : display_(display) {}

  _XDisplay* display_;
};

}  // namespace kit::sdl
