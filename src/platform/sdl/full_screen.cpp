#include "platform/sdl/full_screen.h"

#include <SDL_syswm.h>

#include <algorithm>
#include <vector>

#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xatom.h>
#include <dlfcn.h>
#endif

namespace kit {
namespace {

#if defined(SDL_VIDEO_DRIVER_X11)

// The few Xlib calls the question below needs, from the Xlib that SDL's X11
// driver loaded (SDL does not link it, nor does the kit): the display SDL
// hands out is one of that library's.
struct Xlib {
  decltype(&XInternAtom) internAtom = nullptr;
  decltype(&XGetWindowProperty) getWindowProperty = nullptr;
  decltype(&XFree) free = nullptr;
  decltype(&XSync) sync = nullptr;
  decltype(&XSetErrorHandler) setErrorHandler = nullptr;
};

const Xlib* LoadedXlib() {
  static const Xlib xlib = [] {
    Xlib loaded;
    // Kept open for the process's life, as SDL keeps its own.
    void* library = dlopen("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);
    if (library != nullptr) {
      loaded.internAtom = reinterpret_cast<decltype(&XInternAtom)>(dlsym(library, "XInternAtom"));
      loaded.getWindowProperty =
          reinterpret_cast<decltype(&XGetWindowProperty)>(dlsym(library, "XGetWindowProperty"));
      loaded.free = reinterpret_cast<decltype(&XFree)>(dlsym(library, "XFree"));
      loaded.sync = reinterpret_cast<decltype(&XSync)>(dlsym(library, "XSync"));
      loaded.setErrorHandler =
          reinterpret_cast<decltype(&XSetErrorHandler)>(dlsym(library, "XSetErrorHandler"));
    }
    return loaded;
  }();
  const bool whole = xlib.internAtom != nullptr && xlib.getWindowProperty != nullptr &&
                     xlib.free != nullptr && xlib.sync != nullptr &&
                     xlib.setErrorHandler != nullptr;
  return whole ? &xlib : nullptr;
}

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
bool OnlyTheKitCanCover(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) {
    return false;
  }
  const Xlib* x = LoadedXlib();
  return x != nullptr && !WindowManagerAnswers(*x, info.info.x11.display);
}

#else

// Other video drivers' full screen is their own.
bool OnlyTheKitCanCover(SDL_Window*) {
  return false;
}

#endif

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
  if (!OnlyTheKitCanCover(window)) {
    SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP);
    return;
  }
  // The window itself covers the screen it is on; SDL knows no different
  // from a window the player made that large.
  SDL_Rect screen{};
  if (SDL_GetDisplayBounds(SDL_GetWindowDisplayIndex(window), &screen) != 0) {
    return;
  }
  SDL_SetWindowPosition(window, screen.x, screen.y);
  SDL_SetWindowSize(window, screen.w, screen.h);
  SDL_RaiseWindow(window);
  state.coveredByKit = true;
}

void LeaveFullScreen(SDL_Window* window, FullScreen& state) {
  if (state.coveredByKit) {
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

}  // namespace kit
