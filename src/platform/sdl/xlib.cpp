#include "platform/sdl/xlib.h"

#include <SDL_syswm.h>
#include <dlfcn.h>

#include <algorithm>
#include <array>

namespace kit::sdl {
namespace {

template <typename Function>
void Look(void* library, const char* name, Function& function) {
  function = reinterpret_cast<Function>(dlsym(library, name));
}

Xlib Load() {
  Xlib x;
  // Kept open for the process's life, as SDL keeps its own.
  void* library = dlopen("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);
  if (library == nullptr) {
    return x;
  }
  Look(library, "XInternAtom", x.internAtom);
  Look(library, "XGetWindowProperty", x.getWindowProperty);
  Look(library, "XFree", x.free);
  Look(library, "XSync", x.sync);
  Look(library, "XFlush", x.flush);
  Look(library, "XEventsQueued", x.eventsQueued);
  Look(library, "XSetErrorHandler", x.setErrorHandler);
  Look(library, "XSetIOErrorHandler", x.setIoErrorHandler);
  Look(library, "XGetGeometry", x.getGeometry);
  Look(library, "XGetWindowAttributes", x.getWindowAttributes);
  Look(library, "XSelectInput", x.selectInput);
  Look(library, "XCreateGC", x.createGc);
  Look(library, "XFreeGC", x.freeGc);
  Look(library, "XCreateImage", x.createImage);
  Look(library, "XPutImage", x.putImage);
  if (void* ext = dlopen("libXext.so.6", RTLD_LAZY | RTLD_LOCAL)) {
    Look(ext, "XShmQueryExtension", x.shmQueryExtension);
    Look(ext, "XShmAttach", x.shmAttach);
    Look(ext, "XShmDetach", x.shmDetach);
    Look(ext, "XShmCreateImage", x.shmCreateImage);
    Look(ext, "XShmPutImage", x.shmPutImage);
    if (x.shmQueryExtension == nullptr || x.shmAttach == nullptr || x.shmDetach == nullptr ||
        x.shmCreateImage == nullptr || x.shmPutImage == nullptr) {
      x.shmQueryExtension = nullptr;
    }
  }
  if (void* randr = dlopen("libXrandr.so.2", RTLD_LAZY | RTLD_LOCAL)) {
    Look(randr, "XRRQueryExtension", x.randrQueryExtension);
    Look(randr, "XRRQueryVersion", x.randrQueryVersion);
    Look(randr, "XRRGetMonitors", x.randrGetMonitors);
    Look(randr, "XRRFreeMonitors", x.randrFreeMonitors);
    if (x.randrQueryExtension == nullptr || x.randrQueryVersion == nullptr ||
        x.randrGetMonitors == nullptr || x.randrFreeMonitors == nullptr) {
      x.randrQueryExtension = nullptr;
      x.randrQueryVersion = nullptr;
      x.randrGetMonitors = nullptr;
      x.randrFreeMonitors = nullptr;
    }
  }
  return x;
}

bool IsWhole(const Xlib& x) {
  return x.internAtom != nullptr && x.getWindowProperty != nullptr && x.free != nullptr &&
         x.sync != nullptr && x.flush != nullptr && x.eventsQueued != nullptr &&
         x.setErrorHandler != nullptr && x.setIoErrorHandler != nullptr &&
         x.getGeometry != nullptr && x.getWindowAttributes != nullptr && x.selectInput != nullptr &&
         x.createGc != nullptr && x.freeGc != nullptr && x.createImage != nullptr &&
         x.putImage != nullptr;
}

bool WmInfoOf(SDL_Window* window, SDL_SysWMinfo& info) {
  SDL_VERSION(&info.version);
  return SDL_GetWindowWMInfo(window, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_X11;
}

// Enough for every request a frame makes and the few SDL's pump lets fail.
constexpr std::size_t kRefusalsKept = 64;

struct Refusals {
  std::array<unsigned long, kRefusalsKept> serials{};
  std::size_t noted = 0;
};

Refusals& TheRefusals() {
  static Refusals refusals;
  return refusals;
}

}  // namespace

void NoteRefusedRequest(unsigned long serial) {
  Refusals& refusals = TheRefusals();
  refusals.serials[refusals.noted++ % kRefusalsKept] = serial;
}

bool RequestRefused(unsigned long first, unsigned long last) {
  const Refusals& refusals = TheRefusals();
  const std::size_t kept = std::min(refusals.noted, kRefusalsKept);
  return std::any_of(refusals.serials.begin(), refusals.serials.begin() + kept,
                     [&](unsigned long serial) { return serial >= first && serial <= last; });
}

const Xlib* LoadedXlib() {
  static const Xlib xlib = Load();
  static const bool whole = IsWhole(xlib);
  return whole ? &xlib : nullptr;
}

Display* X11DisplayOf(SDL_Window* window) {
  SDL_SysWMinfo info;
  return WmInfoOf(window, info) ? info.info.x11.display : nullptr;
}

::Window X11WindowOf(SDL_Window* window) {
  SDL_SysWMinfo info;
  return WmInfoOf(window, info) ? info.info.x11.window : 0;
}

}  // namespace kit::sdl
