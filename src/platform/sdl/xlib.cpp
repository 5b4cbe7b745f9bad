#include "platform/sdl/xlib.h"

#include <SDL_syswm.h>
#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <vector>

#include "platform/core/for_hosts.h"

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

// The ranges of serials of the host's requests nobody answered kept at
// most; beyond this the oldest is let go. Its answer is long overdue, and
// a request refused for good (a window gone, shared memory let go) is
// refused again in a later frame, which is kept.
constexpr std::size_t kMostUnanswered = 64;

// A run of the host's requests whose answers Xlib has not read yet.
struct Sent {
  unsigned long first;
  unsigned long last;
  HostRequest kind;
};

// One connection's failed requests, the most recent kept, and the host's
// requests not answered yet.
struct Connection {
  Display* display = nullptr;
  std::array<unsigned long, kRefusalsKept> serials{};
  std::size_t noted = 0;
  std::vector<Sent> unanswered;
};

// Never destroyed: a failure may still come in while the process exits.
std::array<Connection, kConnectionsKept>& TheConnections() {
  static auto* const connections = new std::array<Connection, kConnectionsKept>;
  return *connections;
}

// The connection's entry, made where it has none.
Connection& ConnectionOf(Display* display) {
  auto& all = TheConnections();
  auto at = std::find_if(all.begin(), all.end(),
                         [&](const Connection& c) { return c.display == display; });
  if (at == all.end()) {
    at = std::find_if(all.begin(), all.end(),
                      [](const Connection& c) { return c.display == nullptr; });
  }
  if (at == all.end()) {
    at = all.begin();  // more connections than kept: the first one's are let go
  }
  if (at->display != display) {
    *at = Connection{};
    at->display = display;
  }
  return *at;
}

void NoteRefusedRequest(Display* display, unsigned long serial) {
  Connection& connection = ConnectionOf(display);
  connection.serials[connection.noted++ % kRefusalsKept] = serial;
}

// Xlib calls this when the connection to the X server is lost, and ends the
// process if it returns. Nothing may go through the dead connection any
// more, so the process ends here and now, without exit handlers.
int OnDisplayLost(Display*) {
  ReportFailure("lost the connection to the display");
  _exit(1);
}

// Xlib's own handler of a failed request ends the process. SDL makes some
// requests that may fail harmlessly, such as a wake-up sent to its window
// while that window is being closed, and catches the ones it cares about
// with handlers of its own, set around the requests. Every failure that
// reaches this handler is noted by its serial: the host's own requests
// must not fail unseen, and the request log tells them by their serials.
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
  for (Connection& connection : TheConnections()) {
    if (connection.display == display) {
      connection = Connection{};
    }
  }
}

bool RequestRefused(Display* display, unsigned long first, unsigned long last) {
  for (const Connection& connection : TheConnections()) {
    if (connection.display != display) {
      continue;
    }
    const std::size_t kept = std::min(connection.noted, kRefusalsKept);
    return std::any_of(connection.serials.begin(), connection.serials.begin() + kept,
                       [&](unsigned long serial) { return serial >= first && serial <= last; });
  }
  return false;
}

void NoteRequests(Display* display, unsigned long first, HostRequest kind) {
  const unsigned long last = NextRequest(display) - 1;
  if (last < first) {
    return;
  }
  std::vector<Sent>& unanswered = ConnectionOf(display).unanswered;
  // Only requests one right after another share a range: a range that took
  // in a request SDL made between them would read that request's harmless
  // failure as the host's.
  if (!unanswered.empty() && unanswered.back().kind == kind &&
      unanswered.back().last + 1 == first) {
    unanswered.back().last = last;
    return;
  }
  if (unanswered.size() == kMostUnanswered) {
    unanswered.erase(unanswered.begin());
  }
  unanswered.push_back({first, last, kind});
}

Refused TakeRefusals(Display* display) {
  Refused refused;
  std::vector<Sent>& unanswered = ConnectionOf(display).unanswered;
  for (const Sent& sent : unanswered) {
    if (RequestRefused(display, sent.first, sent.last)) {
      (sent.kind == HostRequest::kSharedPut ? refused.sharedPut
       : sent.kind == HostRequest::kDrawing ? refused.drawing
                                            : refused.plainPut) = true;
    }
  }
  // Xlib reads the server's answers in order: an error for a request comes
  // before anything later, so a request older than the last answer read
  // was not refused, and one that was has just been told.
  const unsigned long answered = LastKnownRequestProcessed(display);
  std::erase_if(unanswered, [&](const Sent& sent) {
    return sent.last <= answered || RequestRefused(display, sent.first, sent.last);
  });
  return refused;
}

std::optional<XTarget> XTargetOf(SDL_Window* window) {
  const Xlib* x = LoadedXlib();
  Display* display = X11DisplayOf(window);
  const ::Window xWindow = X11WindowOf(window);
  if (x == nullptr || display == nullptr || xWindow == 0) {
    return std::nullopt;
  }
  XWindowAttributes attributes{};
  if (x->getWindowAttributes(display, xWindow, &attributes) == 0 || attributes.visual == nullptr) {
    return std::nullopt;
  }
  return XTarget{*x, display, xWindow, attributes.visual, attributes.depth};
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
