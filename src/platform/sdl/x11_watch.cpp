#include "platform/sdl/x11_watch.h"

#include <poll.h>

#include <ctime>

#include "platform/sdl/xlib.h"

namespace kit::sdl {

std::optional<X11Watch> X11Watch::Of(SDL_Window* window) {
  if (LoadedXlib() == nullptr) {
    return std::nullopt;
  }
  Display* display = X11DisplayOf(window);
  return display != nullptr ? std::optional(X11Watch(display)) : std::nullopt;
}

bool X11Watch::SleepWatching(std::chrono::nanoseconds time, int otherSocket) const {
  pollfd watched[] = {{ConnectionNumber(display_), POLLIN, 0}, {otherSocket, POLLIN, 0}};
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(time);
  const timespec timeout{static_cast<std::time_t>(seconds.count()),
                         static_cast<long>((time - seconds).count())};
  return ppoll(watched, otherSocket >= 0 ? 2 : 1, &timeout, nullptr) == 0;
}

bool X11Watch::HoldsEvents() const {
  // Reading what the socket holds already, without waiting, also moves
  // into Xlib's queue what the library under it read for another caller.
  return LoadedXlib()->eventsQueued(display_, QueuedAfterReading) > 0;
}

}  // namespace kit::sdl
