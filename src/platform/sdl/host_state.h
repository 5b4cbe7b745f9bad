// The SDL host's state: the window that Open opens and Close closes, the
// way it shows the picture (see drawing_path.h), where the picture is
// drawn, and the watch of the X connection (see x11_watch.h).
//
// Members are declared in the order they are acquired, so destroying the
// session releases them in the reverse order: the drawing path before the
// window, the pads and the window before SDL itself, the instance lock
// last.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/core/draw/picture.h"
#include "platform/sdl/drawing_path.h"
#include "platform/sdl/full_screen.h"
#include "platform/sdl/gamepad.h"
#include "platform/sdl/instance_lock.h"
#include "platform/sdl/pump_schedule.h"
#include "platform/sdl/x11_watch.h"

namespace kit::sdl {

inline constexpr const char* kWindowTitle = "DxLib";

// SDL's library, started by the owner and stopped by the destructor.
struct SdlLibrary {
  bool started = false;
  SdlLibrary() = default;
  SdlLibrary(const SdlLibrary&) = delete;
  SdlLibrary& operator=(const SdlLibrary&) = delete;
  ~SdlLibrary() {
    if (started) {
      SDL_Quit();
    }
  }
};

struct WindowDeleter {
  void operator()(SDL_Window* window) const { SDL_DestroyWindow(window); }
};
using WindowHandle = std::unique_ptr<SDL_Window, WindowDeleter>;

struct HostSession {
  InstanceLock lock;
  SdlLibrary sdl;
  Gamepads pads;  // every pad plugged in
  WindowHandle window;
  DrawingPath path;  // chosen once the window is made

  // Where the picture is drawn: the window's pixels, or pictureBuffer.
  Picture canvas;
  bool canvasIsWindow = false;
  std::vector<std::uint32_t> pictureBuffer;

  bool closed = false;
  bool focused = true;  // until the window manager says otherwise
  bool minimised = false;
  bool sizeChanged = false;  // the window's pixels must be found again
  bool showWhole = true;     // see host.h's MustShowWhole
  FullScreen fullScreen;     // how the window went full screen, and what it was

  // Made with the window wherever it is on X11, whatever the drawing path.
  std::optional<X11Watch> watch;
  PumpSchedule pump{false};  // leaving the pump out once the watch can say when

  // The link's pictures, on its path; null on the others.
  LinkPath* Link() { return std::get_if<LinkPath>(&path); }
  const LinkPath* Link() const { return std::get_if<LinkPath>(&path); }
};

// The open session (see host_session.h).
std::optional<HostSession>& TheHost();

// Why something the host asked for failed; none: it did not.
using Failure = std::optional<std::string>;

// Looks up where the picture is drawn, after the window opened or changed
// its size; the failure where the window has nothing to draw in.
Failure FindCanvas(HostSession& host);

// The kit's view of SDL's last failure.
std::string SdlError();

}  // namespace kit::sdl
