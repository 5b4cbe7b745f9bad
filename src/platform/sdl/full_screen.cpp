#include "platform/sdl/full_screen.h"

#include <SDL_syswm.h>
#include <X11/Xatom.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "platform/sdl/xlib.h"

namespace kit::sdl {
namespace {

// A window's property of 32-bit items (windows, atoms) of the given type:
// empty if it has none, or if the window does not exist.
std::vector<unsigned long> Property(const Xlib& x, Display* display, Window window,
                                    const char* name, Atom type) {
  constexpr long kMostItems = 1024;  // far more than any window manager supports
  Atom actualType = 0;
  int format = 0;
  unsigned long items = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  std::vector<unsigned long> values;
  if (x.getWindowProperty(display, window, x.internAtom(display, name, False), 0, kMostItems, False,
                          type, &actualType, &format, &items, &after, &data) == Success &&
      data != nullptr && actualType == type && format == 32) {
    // Xlib returns 32-bit items as longs.
    const auto* first = reinterpret_cast<const unsigned long*>(data);
    values.assign(first, first + items);
  }
  if (data != nullptr) {
    x.free(data);
  }
  return values;
}

// The window's X display and the Xlib that speaks to it; none off X11.
struct XDisplay {
  const Xlib& x;
  Display* display;
};
std::optional<XDisplay> XDisplayOf(SDL_Window* window) {
  Display* display = X11DisplayOf(window);
  const Xlib* x = LoadedXlib();
  if (display == nullptr || x == nullptr) {
    return std::nullopt;
  }
  return XDisplay{*x, display};
}

int IgnoreFailedRequest(Display*, XErrorEvent*) {
  return 0;
}

// A window manager answers a request for full screen if it names itself as
// EWMH asks (_NET_SUPPORTING_WM_CHECK on the root names a window that names
// itself) and lists _NET_WM_STATE_FULLSCREEN among what it supports. One
// that has gone may have left its window named on the root: asking that
// window fails, and the failure is caught here rather than left to the
// process's handler.
bool WindowManagerAnswers(const Xlib& x, Display* display) {
  x.sync(display, False);
  const auto previous = x.setErrorHandler(IgnoreFailedRequest);
  const Window root = DefaultRootWindow(display);
  const std::vector<unsigned long> check =
      Property(x, display, root, "_NET_SUPPORTING_WM_CHECK", XA_WINDOW);
  bool answers = false;
  if (check.size() == 1 &&
      Property(x, display, check[0], "_NET_SUPPORTING_WM_CHECK", XA_WINDOW) == check) {
    const std::vector<unsigned long> supported =
        Property(x, display, root, "_NET_SUPPORTED", XA_ATOM);
    const Atom fullScreen = x.internAtom(display, "_NET_WM_STATE_FULLSCREEN", False);
    answers = std::find(supported.begin(), supported.end(), fullScreen) != supported.end();
  }
  x.sync(display, False);
  x.setErrorHandler(previous);
  return answers;
}

// Asked each time: a window manager may start or stop while the game runs.
bool CanOnlyTheKitCover(SDL_Window* window) {
  const std::optional<XDisplay> on = XDisplayOf(window);
  return on && !WindowManagerAnswers(on->x, on->display);
}

// Monitors are RandR 1.5's.
bool ServerHasMonitors(const Xlib& x, Display* display) {
  int eventBase = 0;
  int errorBase = 0;
  int major = 0;
  int minor = 0;
  return x.randrQueryExtension != nullptr &&
         x.randrQueryExtension(display, &eventBase, &errorBase) != 0 &&
         x.randrQueryVersion(display, &major, &minor) != 0 && (major > 1 || minor >= 5);
}

int Overlap(const SDL_Rect& a, const SDL_Rect& b) {
  SDL_Rect common{};
  return SDL_IntersectRect(&a, &b, &common) == SDL_TRUE ? common.w * common.h : 0;
}

// The monitor the window lies most on, as the X server has it now: SDL
// learns of a monitor plugged in or pulled out, but not of a new mode on
// one it knows, so its display bounds may be those of a size gone. Without
// RandR, or while no monitor is lit, the whole screen.
std::optional<SDL_Rect> ScreenNow(SDL_Window* window) {
  const std::optional<XDisplay> on = XDisplayOf(window);
  if (!on) {
    return std::nullopt;
  }
  const Xlib& x = on->x;
  Display* display = on->display;
  SDL_Rect at{};
  SDL_GetWindowPosition(window, &at.x, &at.y);
  SDL_GetWindowSize(window, &at.w, &at.h);
  const Window root = DefaultRootWindow(display);
  std::optional<SDL_Rect> best;
  int bestOverlap = -1;
  int count = 0;
  XRRMonitorInfo* monitors =
      ServerHasMonitors(x, display) ? x.randrGetMonitors(display, root, True, &count) : nullptr;
  for (int i = 0; i < count; ++i) {
    const SDL_Rect monitor{monitors[i].x, monitors[i].y, monitors[i].width, monitors[i].height};
    // The primary monitor where the window lies on none.
    const int overlap = Overlap(at, monitor) * 2 + (monitors[i].primary ? 1 : 0);
    if (overlap > bestOverlap) {
      best = monitor;
      bestOverlap = overlap;
    }
  }
  if (monitors != nullptr) {
    x.randrFreeMonitors(monitors);
  }
  if (best) {
    return best;
  }
  Window rootOfRoot = 0;
  int left = 0;
  int top = 0;
  unsigned width = 0;
  unsigned height = 0;
  unsigned border = 0;
  unsigned depth = 0;
  if (x.getGeometry(display, root, &rootOfRoot, &left, &top, &width, &height, &border, &depth) ==
      0) {
    return std::nullopt;
  }
  return SDL_Rect{0, 0, static_cast<int>(width), static_cast<int>(height)};
}

// From the first time the kit covers the screen: the root window's changes
// of size come to SDL's connection too, and SDL hands on what it reads from
// the X server (RandR's notices among it) as SDL_SYSWMEVENT.
void WatchTheScreen(SDL_Window* window) {
  const std::optional<XDisplay> on = XDisplayOf(window);
  if (!on) {
    return;
  }
  const Window root = DefaultRootWindow(on->display);
  XWindowAttributes attributes{};
  if (on->x.getWindowAttributes(on->display, root, &attributes) != 0 &&
      (attributes.your_event_mask & StructureNotifyMask) == 0) {
    // SDL's own choice of the root's events stays.
    on->x.selectInput(on->display, root, attributes.your_event_mask | StructureNotifyMask);
  }
  SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
}

// Whether the X event tells of a new size of the screen or of a monitor.
bool TellsOfANewScreen(const XEvent& event) {
  if (event.type == ConfigureNotify) {
    return event.xconfigure.window == DefaultRootWindow(event.xany.display);
  }
  const Xlib* x = LoadedXlib();
  int eventBase = 0;
  int errorBase = 0;
  return x != nullptr && x->randrQueryExtension != nullptr &&
         x->randrQueryExtension(event.xany.display, &eventBase, &errorBase) != 0 &&
         (event.type == eventBase + RRScreenChangeNotify || event.type == eventBase + RRNotify);
}

// The window itself covers the screen it is on; SDL knows no different
// from a window the player made that large.
void Cover(SDL_Window* window) {
  std::optional<SDL_Rect> screen = ScreenNow(window);
  if (!screen) {
    SDL_Rect bounds{};
    if (SDL_GetDisplayBounds(SDL_GetWindowDisplayIndex(window), &bounds) != 0) {
      return;
    }
    screen = bounds;
  }
  SDL_Rect at{};
  SDL_GetWindowPosition(window, &at.x, &at.y);
  SDL_GetWindowSize(window, &at.w, &at.h);
  if (SDL_RectEquals(&at, &*screen) == SDL_TRUE) {
    return;
  }
  SDL_SetWindowPosition(window, screen->x, screen->y);
  SDL_SetWindowSize(window, screen->w, screen->h);
}

}  // namespace

bool InFullScreen(SDL_Window* window, const FullScreen& state) {
  return state.coveredByKit || (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) != 0;
}

void EnterFullScreen(SDL_Window* window, FullScreen& state) {
  if (InFullScreen(window, state)) {
    return;
  }
  SDL_GetWindowPosition(window, &state.windowed.x, &state.windowed.y);
  SDL_GetWindowSize(window, &state.windowed.w, &state.windowed.h);
  if (!CanOnlyTheKitCover(window)) {
    SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP);
    return;
  }
  WatchTheScreen(window);
  Cover(window);
  SDL_RaiseWindow(window);
  state.coveredByKit = true;
}

void FollowTheScreen(SDL_Window* window, const FullScreen& state, const SDL_SysWMmsg& message) {
  if (state.coveredByKit && message.subsystem == SDL_SYSWM_X11 &&
      TellsOfANewScreen(message.msg.x11.event)) {
    Cover(window);
  }
}

void LeaveFullScreen(SDL_Window* window, FullScreen& state) {
  if (state.coveredByKit) {
    SDL_EventState(SDL_SYSWMEVENT, SDL_DISABLE);  // nothing more to follow
    SDL_SetWindowSize(window, state.windowed.w, state.windowed.h);
    SDL_SetWindowPosition(window, state.windowed.x, state.windowed.y);
    state.coveredByKit = false;
  } else if ((SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) != 0 &&
             SDL_SetWindowFullscreen(window, 0) == 0) {
    // Not every video driver or window manager gives the window its size
    // back by itself; its place is the window manager's to give back.
    SDL_SetWindowSize(window, state.windowed.w, state.windowed.h);
  }
}

void ToggleFullScreen(SDL_Window* window, FullScreen& state) {
  if (InFullScreen(window, state)) {
    LeaveFullScreen(window, state);
  } else {
    EnterFullScreen(window, state);
  }
}

}  // namespace kit::sdl
