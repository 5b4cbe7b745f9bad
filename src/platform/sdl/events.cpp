// Window events, keys and pads: the SDL host's PumpEvents, Active,
// WaitForEvents and SendKey.
//
// Key events go into the core's keyboard by DirectInput scan code (looked
// up in the key table by SDL's scancode, which is the key's USB usage), game
// pad events into the same keyboard (see gamepad.h), window events into the
// window's activity, and a close or quit into the end of the run. F11 and
// Alt+Enter also switch between the window and full screen (see
// full_screen.h), and a later launch of the game brings the window to the
// front (see instance_lock.h). A change of the window's size moves the
// picture's memory (see show.cpp); that, a window uncovered and a texture
// lost all have the core show the whole picture again.
//
// On the X11 link a frame leaves SDL's pump out when nothing can have come
// for it (see pump_schedule.h). A still screen and an inactive window wait
// for events, with no pad open, up to a second at a time: SDL finds a pad
// plugged in, and keeps the screen saver off, only in its pump.
#include <SDL.h>

#include <chrono>
#include <utility>

#include "platform/core/for_hosts.h"
#include "platform/core/host.h"
#include "platform/core/input/key_table.h"
#include "platform/sdl/full_screen.h"
#include "platform/sdl/host_state.h"

namespace kit::sdl {
namespace {

// SDL's scancodes are the keys' USB usages, which the key table lists.
static_assert(SDL_SCANCODE_A == 4 && SDL_SCANCODE_ESCAPE == 41 && SDL_SCANCODE_RIGHT == 79);

void HandleWindowEvent(HostSession& host, const SDL_WindowEvent& event, Keyboard& keyboard) {
  switch (event.event) {
    case SDL_WINDOWEVENT_CLOSE:
      host.closed = true;
      break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
      host.focused = false;
      // Keys released while another window has the keyboard are never seen;
      // a pad's releases are, so what a pad holds stays held.
      keyboard.ReleaseAll();
      break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
      host.focused = true;
      break;
    case SDL_WINDOWEVENT_MINIMIZED:
    case SDL_WINDOWEVENT_HIDDEN:
      host.minimised = true;
      break;
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_MAXIMIZED:
    case SDL_WINDOWEVENT_SHOWN:
      host.minimised = false;
      break;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
      host.sizeChanged = true;
      break;
    case SDL_WINDOWEVENT_EXPOSED:
      host.showWhole = true;  // the window's own copy of the picture is gone
      break;
    default:
      break;
  }
}

void HandleEvent(HostSession& host, const SDL_Event& event, Keyboard& keyboard) {
  switch (event.type) {
    case SDL_QUIT:  // also SDL's answer to SIGINT and SIGTERM
      host.closed = true;
      break;
    case SDL_WINDOWEVENT:
      HandleWindowEvent(host, event.window, keyboard);
      break;
    case SDL_KEYDOWN:
      if (event.key.repeat == 0) {
        // The keys that switch are keys like any other for the game too.
        const int key = DirectInputOfUsbUsage(event.key.keysym.scancode);
        keyboard.Press(key);
        if (TogglesFullScreen(key, (event.key.keysym.mod & KMOD_ALT) != 0)) {
          ToggleFullScreen(host.window.get(), host.fullScreen);
        }
      }
      break;
    case SDL_KEYUP:
      keyboard.Release(DirectInputOfUsbUsage(event.key.keysym.scancode));
      break;
    case SDL_RENDER_TARGETS_RESET:
      host.showWhole = true;  // the texture's pixels are gone
      break;
    case SDL_RENDER_DEVICE_RESET:
      host.showWhole = true;  // and so is the texture itself
      if (!RestartAfterDeviceReset(host.path)) {
        ReportFailure("cannot draw again after the graphics device was reset (" + SdlError() + ")");
        host.closed = true;
      }
      break;
    case SDL_SYSWMEVENT:  // only while the kit's own full screen covers the screen
      FollowTheScreen(host.window.get(), host.fullScreen, *event.syswm.msg);
      break;
    default:
      host.pads.Handle(event, keyboard);
      break;
  }
}

// Another launch of the game stands for the player asking for this one: its
// window comes back if it was minimised (SDL raises no hidden window), and
// comes to the front with a request for the focus, which a window manager
// grants. True if one came: what SDL asked of the server may have read the
// connection.
bool AnswerLaunches(HostSession& host) {
  if (!host.lock.AnswerRequests()) {
    return false;
  }
  SDL_ShowWindow(host.window.get());
  SDL_RaiseWindow(host.window.get());
  return true;
}

Queued WhatIsQueued(HostSession& host) {
  return {
      .sdlEvents = SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) != 0,
      .xlibEvents = host.watch && host.watch->HoldsEvents(),
      .padsPlugged = SDL_NumJoysticks() != 0,
  };
}

bool NeedsThePump(HostSession& host) {
  return host.pump.NeedsThePump(WhatIsQueued(host));
}

// After the events: where the window took a new size, the canvas is found
// anew in its pixels. Whether the window is still open.
bool FollowTheWindowsSize(HostSession& host) {
  if (host.sizeChanged) {
    if (const Failure failure = FindCanvas(host)) {
      ReportFailure("cannot draw in the window (" + *failure + ")");
      host.closed = true;
    }
  }
  return !host.closed;
}

}  // namespace
}  // namespace kit::sdl

namespace kit::host {

bool PumpEvents(Keyboard& keyboard) {
  sdl::HostSession& host = *sdl::TheHost();
  if (!sdl::NeedsThePump(host)) {
    host.pump.LeftOut();
    return !host.closed;
  }
  bool found = sdl::AnswerLaunches(host);
  SDL_Event event;
  while (SDL_PollEvent(&event) != 0) {
    found = true;
    sdl::HandleEvent(host, event, keyboard);
  }
  host.pump.Pumped(found);
  return sdl::FollowTheWindowsSize(host);
}

bool Active() {
  const sdl::HostSession& host = *sdl::TheHost();
  return host.focused && !host.minimised;
}

// On X11 the wait watches the connection and the lock's socket itself (SDL
// would watch the connection alone), whatever the drawing path, and SDL's
// pump runs once it ends. Elsewhere SDL waits, and a later launch is
// answered when it ends.
bool WaitForEvents(Keyboard& keyboard) {
  sdl::HostSession& host = *sdl::TheHost();
  const int mostMs = host.pads.AnyOpen() ? kInactiveWakeMs : kMostUnwatchedMs;
  const sdl::Queued queued = sdl::WhatIsQueued(host);
  if (!sdl::AnswerLaunches(host) && !queued.sdlEvents && !queued.xlibEvents) {
    if (host.watch) {
      host.watch->SleepWatching(std::chrono::milliseconds(mostMs), host.lock.Socket());
    } else {
      SDL_WaitEventTimeout(nullptr, mostMs);
    }
  }
  sdl::AnswerLaunches(host);
  host.pump.MustPump();  // the wait reads the connection: the next frame pumps again
  SDL_Event event;
  while (SDL_PollEvent(&event) != 0) {
    sdl::HandleEvent(host, event, keyboard);
  }
  return sdl::FollowTheWindowsSize(host);
}

bool InputWakesTheWait() {
  return !sdl::TheHost()->pads.AnyOpen();
}

bool SendKey(int scanCode, bool down) {
  const auto key = static_cast<SDL_Scancode>(UsbUsageOf(scanCode));
  if (key == SDL_SCANCODE_UNKNOWN) {
    return false;
  }
  SDL_Event event{};
  event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  event.key.windowID = SDL_GetWindowID(sdl::TheHost()->window.get());
  event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  event.key.keysym.scancode = key;
  event.key.keysym.sym = SDL_GetKeyFromScancode(key);
  return SDL_PushEvent(&event) == 1;
}

}  // namespace kit::host
