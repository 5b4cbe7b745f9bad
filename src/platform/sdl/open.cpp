// Opening and closing the window: the SDL host's Open, Close, Say and Note.
//
// Open takes the instance lock (a second game opens nothing), opens the
// display and a window for the drawing path it chooses, gives the window the
// game's icon, and finds where the picture is drawn. The window is created
// hidden, ready for what it will be drawn with, and shown once everything
// can draw, so it appears once and keeps its id from its first map on; a
// start that fails shows nothing. Every failure is one line on stderr that
// names the cause and what to install or do.
#include <SDL.h>

#include <cstdio>
#include <string>

#include "platform/core/for_hosts.h"
#include "platform/core/host.h"
#include "platform/core/host_session.h"
#include "platform/sdl/drawing_path.h"
#include "platform/sdl/full_screen.h"
#include "platform/sdl/host_state.h"
#include "platform/sdl/window_icon.h"
#include "platform/sdl/xlib.h"

namespace kit::sdl {
namespace {

// Starts SDL's video on a display. Without one SDL falls back to drivers
// that show nothing; a game nobody can see has not started. They serve
// only when asked for by name.
Failure StartVideo() {
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    return SdlError();
  }
  const std::string driver = SDL_GetCurrentVideoDriver();
  if (driver != "offscreen" && driver != "dummy") {
    return std::nullopt;
  }
  const char* asked = SDL_GetHint(SDL_HINT_VIDEODRIVER);
  if (asked != nullptr && std::string(asked).find(driver) != std::string::npos) {
    return std::nullopt;
  }
  return "no display found, only SDL's " + driver + " driver";
}

// An OpenGL renderer needs an OpenGL window; made so from the start, SDL
// need not replace the window when the renderer comes. Where OpenGL cannot
// be had, or is not worth having (see drawing_path.h), the window is made
// without it.
WindowHandle CreateWindow() {
  // Resizable, the picture scaled to it; on a scaled desktop in the
  // screen's own pixels, not ones the compositor blurs.
  const Uint32 mode = SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (UseAcceleratedRenderer()) {
    if (SDL_Window* window =
            SDL_CreateWindow(kWindowTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                             kPictureWidthPx, kPictureHeightPx, mode | SDL_WINDOW_OPENGL)) {
      return WindowHandle(window);
    }
  }
  return WindowHandle(SDL_CreateWindow(kWindowTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                       kPictureWidthPx, kPictureHeightPx, mode));
}

// The game's star in the task bar and the window switcher, from pixels built
// into the program. An icon that cannot be set leaves the desktop's own.
void SetIcon(SDL_Window* window) {
  const WindowIcon& icon = kWindowIcon;
  // SDL only reads the pixels, which it copies into the window's property.
  SDL_Surface* surface =
      SDL_CreateRGBSurfaceWithFormatFrom(const_cast<unsigned char*>(icon.rgba), icon.width,
                                         icon.height, 32, icon.width * 4, SDL_PIXELFORMAT_RGBA32);
  if (surface != nullptr) {
    SDL_SetWindowIcon(window, surface);
    SDL_FreeSurface(surface);
  }
}

host::Opened Start(const host::OpenOptions& options, HostSession& host) {
  switch (host.lock.Acquire(options.instanceLockName, DisplayToOpen())) {
    case InstanceLock::Result::Acquired:
      break;
    case InstanceLock::Result::HeldElsewhere:
      return host::Opened::AlreadyRunning;
    case InstanceLock::Result::HeldOnADisplay:
      Notice(host.lock.elsewhere().empty()
                 ? "the game already runs, on no display"
                 : "the game already runs on display " + host.lock.elsewhere());
      return host::Opened::AlreadyRunning;
    case InstanceLock::Result::Failed:
      ReportFailure("cannot take the one-instance lock (" + host.lock.failure() + ")");
      return host::Opened::Failed;
  }

  SDL_SetMainReady();
  // The desktop matches the window to the game's desktop entry and icon by
  // its class. SDL reads these from the environment; one set by the user
  // stays.
  SDL_setenv("SDL_VIDEO_X11_WMCLASS", MINIGAME_APP_ID, 0);
  SDL_setenv("SDL_VIDEO_WAYLAND_WMCLASS", MINIGAME_APP_ID, 0);
  HandleXlibFailures();
  host.sdl.started = true;  // SDL_Quit also undoes a start that failed half-way
  if (const Failure failure = StartVideo()) {
    ReportFailure("cannot open the display (" + *failure +
                  "); run it in a desktop session, or under Xvfb (package xvfb)");
    return host::Opened::Failed;
  }
  // Game pads are welcome, not needed: without them the keys still play.
  SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER);
  host.window = CreateWindow();
  if (!host.window) {
    ReportFailure("cannot open a window (" + SdlError() +
                  "); run it in a desktop session, or under Xvfb (package xvfb)");
    return host::Opened::Failed;
  }
  SetIcon(host.window.get());
  // Smaller, the window would cut the picture off.
  SDL_SetWindowMinimumSize(host.window.get(), kPictureWidthPx, kPictureHeightPx);
  // Hidden still, the window shows in full screen from its first frame.
  if (!options.windowed) {
    EnterFullScreen(host.window.get(), host.fullScreen);
  }
  host.path = StartDrawingPath(host.window.get());
  host.watch = X11Watch::Of(host.window.get());
  // On the link every request of the host's own is the link's, which
  // reads what came with it into Xlib's queue; an OpenGL driver's present
  // is not known so well, and there every frame pumps.
  host.pump = PumpSchedule(host.watch && host.Link() != nullptr);
  if (const Failure failure = FindCanvas(host)) {
    ReportFailure("cannot draw in the window (" + *failure + ")");
    return host::Opened::Failed;
  }
  // The keys are the game's: no input method stands between them and it.
  SDL_StopTextInput();
  SDL_ShowWindow(host.window.get());
  return host::Opened::Yes;
}

}  // namespace

std::optional<HostSession>& TheHost() {
  return TheSession<HostSession>();
}

std::string SdlError() {
  return SDL_GetError();
}

}  // namespace kit::sdl

namespace kit::host {

Opened Open(const OpenOptions& options) {
  return OpenSession<sdl::HostSession>(
      [&options](sdl::HostSession& host) { return sdl::Start(options, host); });
}

void Close() {
  sdl::TheHost().reset();
}

void Say(std::string_view line) {
  std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
}

void Note(std::string_view line) {
  Say(line);  // the desktop has one place for both: standard error
}

}  // namespace kit::host
