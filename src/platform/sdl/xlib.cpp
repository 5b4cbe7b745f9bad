#include "platform/sdl/xlib.h"

#include <SDL_syswm.h>
#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>

namespace kit::sdl {
namespace {

// By soname, in XLibrary's order.
constexpr std::array<const char*, kXLibraries> kSonames = {"libX11.so.6", "libXext.so.6",
                                                           "libXrandr.so.2", "libXrender.so.1"};

Xlib Load() {
  Xlib x;
  // Kept open for the process's life, as SDL keeps its own; those SDL
  // loaded already are only found again.
  std::array<void*, kXLibraries> libraries{};
  for (int i = 0; i < kXLibraries; ++i) {
    libraries[i] = dlopen(kSonames[i], RTLD_LAZY | RTLD_LOCAL);
    x.found[i] = libraries[i] != nullptr;
  }
#define KIT_XLIB_LOOK(library, name, member)                                           \
  if (x.found[library]) {                                                              \
    x.member = reinterpret_cast<decltype(x.member)>(dlsym(libraries[library], #name)); \
    x.found[library] = x.member != nullptr;                                            \
  }
  KIT_XLIB_CALLS(KIT_XLIB_LOOK)
#undef KIT_XLIB_LOOK
#define KIT_XLIB_DROP(library, name, member) \
  if (!x.found[library]) {                   \
    x.member = nullptr;                      \
  }
  KIT_XLIB_CALLS(KIT_XLIB_DROP)
#undef KIT_XLIB_DROP
  return x;
}

bool WmInfoOf(SDL_Window* window, SDL_SysWMinfo& info) {
  SDL_VERSION(&info.version);
  return SDL_GetWindowWMInfo(window, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_X11;
}

// Enough for every request a frame makes and the few SDL's pump lets fail.
constexpr std::size_t kRefusalsKept = 64;
// Connections noted at once: SDL's, and a test's or a tool's beside it.
constexpr std::size_t kConnectionsKept = 4;

// One connection's failed requests, the most recent kept.
struct Refusals {
  Display* display = nullptr;
  std::array<unsigned long, kRefusalsKept> serials{};
  std::size_t noted = 0;
};

std::array<Refusals, kConnectionsKept>& TheRefusals() {
  static std::array<Refusals, kConnectionsKept> refusals;
  return refusals;
}

void NoteRefusedRequest(Display* display, unsigned long serial) {
  auto& all = TheRefusals();
  auto at =
      std::find_if(all.begin(), all.end(), [&](const Refusals& r) { return r.display == display; });
  if (at == all.end()) {
    at = std::find_if(all.begin(), all.end(),
                      [](const Refusals& r) { return r.display == nullptr; });
  }
  if (at == all.end()) {
    at = all.begin();  // more connections than kept: the first one's are let go
  }
  if (at->display != display) {
    *at = Refusals{display};
  }
  at->serials[at->noted++ % kRefusalsKept] = serial;
}

// Xlib calls this when the connection to the X server is lost, and ends the
// process if it returns. Nothing may go through the dead connection any
// more, so the process ends here and now, without exit handlers.
int OnDisplayLost(Display*) {
  constexpr const char kLine[] = "minigame: lost the connection to the display\n";
  [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, kLine, sizeof kLine - 1);
  _exit(1);
}

// Xlib's own handler of a failed request ends the process. SDL makes some
// requests that may fail harmlessly, such as a wake-up sent to its window
// while that window is being closed, and catches the ones it cares about
// with handlers of its own, set around the requests. Every failure that
// reaches this handler is noted by its serial: the link's requests (see
// x11_link.h) must not fail unseen, and the link tells its own by their
// serials.
int OnFailedRequest(Display* display, XErrorEvent* error) {
  NoteRefusedRequest(display, error->serial);
  return 0;
}

// libXext's default says on standard error that the extension is missing.
int OnMissingExtension(Display*, const char*, const char*) {
  return 0;
}

}  // namespace

const Xlib* LoadedXlib() {
  static const Xlib xlib = Load();
  return xlib.Has(kLibX11) ? &xlib : nullptr;
}

void HandleXlibFailures() {
  const char* display = std::getenv("DISPLAY");
  if (display == nullptr || *display == '\0') {
    return;
  }
  if (const Xlib* x = LoadedXlib()) {
    x->setIoErrorHandler(OnDisplayLost);
    x->setErrorHandler(OnFailedRequest);
    if (x->Has(kLibXext)) {
      x->setExtensionErrorHandler(OnMissingExtension);
    }
  }
}

void ForgetRefusals(Display* display) {
  for (Refusals& refusals : TheRefusals()) {
    if (refusals.display == display) {
      refusals = Refusals{};
    }
  }
}

bool RequestRefused(Display* display, unsigned long first, unsigned long last) {
  for (const Refusals& refusals : TheRefusals()) {
    if (refusals.display != display) {
      continue;
    }
    const std::size_t kept = std::min(refusals.noted, kRefusalsKept);
    return std::any_of(refusals.serials.begin(), refusals.serials.begin() + kept,
                       [&](unsigned long serial) { return serial >= first && serial <= last; });
  }
  return false;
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
