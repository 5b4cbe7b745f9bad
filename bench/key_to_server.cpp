// How soon a key reaches the X server as the change it makes, for the
// benchmarks: a client of the game's X server that presses Down and Up in
// turn through XTEST, as a player does on the menu, and takes the time
// from the key to the first rectangle the game's window gets after it,
// both on the server's clock. Where the game sleeps on a screen that stands
// still, the key has to wake it first.
//
//   minigame-bench-keys SECONDS   (DISPLAY: the game's server)
//
// It prints one line: key_to_server_p50_ms, key_to_server_max_ms, keys.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <X11/keysym.h>
#include <poll.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "stats.h"

namespace {

constexpr int kKeyEveryMs = 500;
constexpr int kMostWaitMs = 1000;  // a key whose change takes longer is not counted

// The top-level window titled title, searched one level below the root
// (and one more, for a window manager's frame).
std::optional<Window> WindowTitled(Display* display, Window parent, const char* title, int depth) {
  Window root = 0;
  Window up = 0;
  Window* children = nullptr;
  unsigned count = 0;
  if (XQueryTree(display, parent, &root, &up, &children, &count) == 0) {
    return std::nullopt;
  }
  std::optional<Window> found;
  for (unsigned i = 0; i < count && !found; ++i) {
    char* name = nullptr;
    if (XFetchName(display, children[i], &name) != 0 && name != nullptr) {
      if (std::strcmp(name, title) == 0) {
        found = children[i];
      }
      XFree(name);
    }
    if (!found && depth > 0) {
      found = WindowTitled(display, children[i], title, depth - 1);
    }
  }
  XFree(children);
  return found;
}

// Waits for the next event, at most ms; false when none came.
bool NextEvent(Display* display, XEvent& event, int ms) {
  if (XPending(display) == 0) {
    pollfd watched{ConnectionNumber(display), POLLIN, 0};
    if (poll(&watched, 1, ms) <= 0 || XPending(display) == 0) {
      return false;
    }
  }
  XNextEvent(display, &event);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const int seconds = argc > 1 ? std::atoi(argv[1]) : 10;
  Display* display = XOpenDisplay(nullptr);
  int damageBase = 0;
  int errorBase = 0;
  int major = 0;
  int minor = 0;
  if (display == nullptr || !XDamageQueryExtension(display, &damageBase, &errorBase) ||
      !XTestQueryExtension(display, &damageBase, &errorBase, &major, &minor)) {
    std::fprintf(stderr, "minigame-bench-keys: no X display with DAMAGE and XTEST\n");
    return 1;
  }
  XDamageQueryExtension(display, &damageBase, &errorBase);
  const std::optional<Window> game = WindowTitled(display, DefaultRootWindow(display), "DxLib", 1);
  if (!game) {
    std::fprintf(stderr, "minigame-bench-keys: no window titled DxLib\n");
    return 1;
  }
  XDamageCreate(display, *game, XDamageReportRawRectangles);
  // The server's clock: the time of a property changed on a window of ours.
  const Window clock =
      XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
  XSelectInput(display, clock, PropertyChangeMask);
  const Atom stamp = XInternAtom(display, "MINIGAME_BENCH_TIME", False);
  XSetInputFocus(display, *game, RevertToPointerRoot, CurrentTime);
  XSync(display, False);

  std::vector<double> ms;
  const std::int64_t end = bench::NowNs() + static_cast<std::int64_t>(seconds) * 1'000'000'000;
  for (int key = 0; bench::NowNs() < end; ++key) {
    // Let the last change settle, and drop what it sent.
    for (XEvent event; NextEvent(display, event, kKeyEveryMs);) {
    }
    XChangeProperty(display, clock, stamp, XA_STRING, 8, PropModeReplace, nullptr, 0);
    XEvent event;
    XWindowEvent(display, clock, PropertyChangeMask, &event);
    const Time pressed = event.xproperty.time;
    const KeyCode code = XKeysymToKeycode(display, key % 2 == 0 ? XK_Down : XK_Up);
    XTestFakeKeyEvent(display, code, True, CurrentTime);
    XTestFakeKeyEvent(display, code, False, CurrentTime);
    XFlush(display);
    while (NextEvent(display, event, kMostWaitMs)) {
      if (event.type == damageBase + XDamageNotify) {
        const auto& damage = reinterpret_cast<const XDamageNotifyEvent&>(event);
        ms.push_back(static_cast<double>(damage.timestamp - pressed));
        break;
      }
    }
  }
  if (ms.empty()) {
    std::fprintf(stderr, "minigame-bench-keys: no key changed the window\n");
    return 1;
  }
  std::printf("key_to_server_p50_ms=%.1f key_to_server_max_ms=%.1f keys=%zu\n",
              bench::Percentile(ms, 50), bench::Percentile(ms, 100), ms.size());
  XCloseDisplay(display);
  return 0;
}
