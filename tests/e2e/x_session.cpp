/*
 * Starts an Xvfb server of its own, runs the game against it, and observes and drives the game's
 * window as another X client. WaitForWindow finds the window and has Watch start a record of it;
 * from then on Pump alone turns the server's events into that record's size, frame times and
 * destroyed flag, which the waiting and counting methods read. X errors arrive through a handler
 * for the whole process, which sorts them into those a Trapped call expects and those the next
 * Check throws. Most methods call Check before Pump, because its round trip brings in the events
 * sent so far. Free functions at the end start the game and compare pictures and frame times.
 */
#include "x_session.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace e2e {
namespace {

using Clock = std::chrono::steady_clock;

// Capture reads this size whatever the window's size is, and CountNear refuses a picture with
// another number of pixels. CaptureAtItsSize is the one that follows the window.
constexpr int kWidthPx = 640;
constexpr int kHeightPx = 480;
constexpr auto kPollInterval = 1ms;
// Between two captures of a whole window, which cost more than a poll.
constexpr auto kCaptureInterval = 5ms;
// Damage this close together is one frame's: the rectangles of a frame
// reach the server in one go, and frames come 16 ms apart.
constexpr unsigned long kSameFrameWithinMs = 4;
// The last two digits of the game screen's time (frames), at 640 x 480: a
// frame's rectangles lie apart, so one frame has one rectangle over them.
constexpr int kTimeDigitsLeft = 146;
constexpr int kTimeDigitsRight = 158;
constexpr int kTimeDigitsTop = 24;
constexpr int kTimeDigitsBottom = 32;
constexpr auto kWindowPollInterval = 10ms;

// The X errors of requests whose failure the caller handles (a window of
// another client may go at any moment), else nothing: every other error is
// the test's, and fails it at the next check.
std::vector<std::string>* expectedErrors = nullptr;
// Filled by the handler and emptied by Check, so an error stays here until some later Check throws
// it under the name of what that one was doing.
std::vector<std::string> unexpectedErrors;

std::string Hex(unsigned long value) {
  char text[32];
  std::snprintf(text, sizeof text, "0x%lx", value);
  return text;
}

// Called by Xlib while it reads from a connection, in place of the default handler, which would
// end the process. It makes no request and throws nothing, only files the text; Trapped or Check
// deals with it afterwards.
int RecordXError(Display* display, XErrorEvent* error) {
  char text[128] = {};
  XGetErrorText(display, error->error_code, text, sizeof text);
  const std::string what = std::string(text) + " (request " + std::to_string(error->request_code) +
                           ", resource " + Hex(error->resourceid) + ")";
  (expectedErrors != nullptr ? *expectedErrors : unexpectedErrors).push_back(what);
  // Xlib ignores the value.
  return 0;
}

// Makes requests whose errors the caller expects; the errors they caused.
template <typename Requests>
std::vector<std::string> Trapped(Display* display, Requests requests) {
  XSync(display, False);  // earlier requests' errors are not these
  std::vector<std::string> errors;
  expectedErrors = &errors;
  requests();
  // Errors come back asynchronously, so this round trip has to end while the pointer still leads
  // to the local list.
  XSync(display, False);
  // The list dies with this call, so the pointer must not outlive it. Calls must not be nested
  // either: an inner one would leave null here, and the rest of the outer one's errors would count
  // as unexpected.
  expectedErrors = nullptr;
  return errors;
}

// Two errors "a" and "b" give "a; b"; no error gives an empty text.
std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) {
    text += (text.empty() ? "" : "; ") + line;
  }
  return text;
}

// Goes row by row from the top, so pixel (x, y) ends up at index y * width + x, which CountNear
// and PictureDifference rely on. Red is taken from bits 16 to 23, green from 8 to 15, blue from 0
// to 7: 0xFF8000 becomes 255, 128, 0.
std::vector<Rgb> PixelsOf(XImage* image, Size size) {
  std::vector<Rgb> pixels;
  pixels.reserve(static_cast<std::size_t>(size.width) * size.height);
  for (int y = 0; y < size.height; ++y) {
    for (int x = 0; x < size.width; ++x) {
      const unsigned long p = XGetPixel(image, x, y);
      pixels.push_back({static_cast<int>((p >> 16) & 0xFF), static_cast<int>((p >> 8) & 0xFF),
                        static_cast<int>(p & 0xFF)});
    }
  }
  return pixels;
}

}  // namespace

// Returns only once the server has told its display number and a connection to it is open, so a
// game can be started right afterwards.
XServer::XServer(Size screen) {
  int fds[2];
  if (pipe(fds) != 0) {
    throw std::runtime_error("pipe");
  }
  // Xvfb takes the first free display and tells its number on the pipe.
  const int keep = fcntl(fds[1], F_DUPFD, 10);
  // The read end is this process's alone and closes in any program it starts. The write end goes
  // to Xvfb as a duplicate numbered 10 or higher, clear of the standard streams.
  fcntl(fds[0], F_SETFD, FD_CLOEXEC);
  const std::string geometry =
      std::to_string(screen.width) + "x" + std::to_string(screen.height) + "x24";
  server_ = std::make_unique<Process>(Launch{{"Xvfb", "-displayfd", std::to_string(keep), "-screen",
                                              "0", geometry, "-nolisten", "tcp", "-noreset"},
                                             {},
                                             keep});
  // Both write ends are closed here, so that the child's is the last one. If Xvfb dies without
  // telling a number, the read below then meets the end of the pipe instead of waiting forever.
  close(keep);
  close(fds[1]);
  std::string number;
  char c = 0;
  // Xvfb ends the number with a newline: "99" and a newline make the name ":99". The loop also
  // ends at the end of the pipe or on a failed read.
  while (read(fds[0], &c, 1) == 1 && c != '\n') {
    number.push_back(c);
  }
  close(fds[0]);
  if (number.empty()) {
    throw std::runtime_error("Xvfb did not start: " + server_->Stderr());
  }
  name_ = ":" + number;
  display_ = XOpenDisplay(name_.c_str());
  if (display_ == nullptr) {
    throw std::runtime_error("cannot connect to " + name_);
  }
  // The handler holds for every connection of the process, not just for this one.
  XSetErrorHandler(RecordXError);
  int errorBase = 0;
  // An extension's event numbers are given out by the server at run time, so Pump needs this base
  // to recognise a damage event.
  if (!XDamageQueryExtension(display_, &damageEventBase_, &errorBase)) {
    throw std::runtime_error(name_ + " has no DAMAGE extension");
  }
}

// The connection is closed before the server is stopped: Xlib ends the whole process when it finds
// a connection broken. After Kill the pointer is already null.
XServer::~XServer() {
  if (display_ != nullptr) {
    XCloseDisplay(display_);
  }
  server_->Signal(SIGTERM);
  server_->WaitFor(5s);
}

// Ends the server abruptly while a game may still be using it. The test's own connection goes
// first, or its loss would end the test as well; afterwards no method that uses the connection may
// be called.
void XServer::Kill() {
  if (display_ != nullptr) {
    XCloseDisplay(display_);
    display_ = nullptr;
  }
  // The records belong to windows that go with the server.
  watched_.clear();
  server_->Signal(SIGKILL);
  server_->WaitFor(5s);
}

void XServer::Check(const std::string& doing) {
  // Waits until the server has dealt with every request so far, so their errors have reached the
  // handler and the events sent before the answer are in Xlib's queue for Pump.
  XSync(display_, False);
  if (!unexpectedErrors.empty()) {
    const std::string errors = Joined(unexpectedErrors);
    // Emptied before the throw, so that a later check does not report the same errors again.
    unexpectedErrors.clear();
    throw std::runtime_error("X error while " + doing + ": " + errors);
  }
}

// Looks at the direct children of the root window only and wants the whole title to match. The
// windows come in stacking order, the lowest first.
std::vector<Window> XServer::WindowsTitled(const std::string& title) {
  std::vector<Window> found;
  Window root = 0;
  Window parent = 0;
  Window* children = nullptr;
  unsigned count = 0;
  if (XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &count) == 0) {
    throw std::runtime_error("cannot list the windows of " + name_);
  }
  for (unsigned i = 0; i < count; ++i) {
    char* name = nullptr;
    // A window that has gone since the list was made has no title.
    Trapped(display_, [&] { XFetchName(display_, children[i], &name); });
    if (name != nullptr) {
      if (title == name) {
        found.push_back(children[i]);
      }
      XFree(name);
    }
  }
  XFree(children);
  return found;
}

// Nothing is returned only when no fitting window was mapped in time. A window that was found but
// then showed no frame, was destroyed or was unmapped makes it throw instead.
std::optional<Window> XServer::WaitForWindow(const std::string& title, pid_t pid,
                                             std::chrono::milliseconds limit) {
  const auto end = Clock::now() + limit;
  const std::optional<Window> window = WaitForMappedWindow(title, pid, limit);
  if (!window) {
    return std::nullopt;
  }
  // The first frame gets what is left of the limit, but at least kFramesLimit, so a window found
  // at the last moment still has time to draw.
  WaitForFirstFrame(*window, std::chrono::duration_cast<std::chrono::milliseconds>(
                                 std::max<Clock::duration>(end - Clock::now(), kFramesLimit)));
  if (Attributes(*window).map_state != IsViewable) {
    throw std::runtime_error("the game's window " + Hex(*window) + " was unmapped");
  }
  return window;
}

// A window must have the title, the process id and a class, and be viewable, all in one look. With
// a limit of zero it returns nothing without looking.
std::optional<Window> XServer::WaitForMappedWindow(const std::string& title, pid_t pid,
                                                   std::chrono::milliseconds limit) {
  const auto end = Clock::now() + limit;
  const Atom pidAtom = XInternAtom(display_, "_NET_WM_PID", False);
  while (Clock::now() < end) {
    for (const Window window : WindowsTitled(title)) {
      // Another process's window, or one of this process's that has gone
      // (the errors say so), is not the one.
      long owner = -1;
      bool classed = false;
      XWindowAttributes attributes{};
      const auto errors = Trapped(display_, [&] {
        Atom type = 0;
        int format = 0;
        unsigned long items = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(display_, window, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format,
                               &items, &after, &data) == Success &&
            data != nullptr && format == 32 && items == 1) {
          // Xlib hands over items of format 32 as an array of long, even where a long has 64 bits,
          // so the id has to be read as one.
          owner = *reinterpret_cast<long*>(data);
        }
        // Data may have come back in another format or number than wanted, and has to be freed
        // then too.
        if (data != nullptr) {
          XFree(data);
        }
        XClassHint hint{};
        if (XGetClassHint(display_, window, &hint) != 0) {
          classed = true;
          XFree(hint.res_name);
          XFree(hint.res_class);
        }
        XGetWindowAttributes(display_, window, &attributes);
      });
      if (!errors.empty() || owner != pid || !classed || attributes.map_state != IsViewable) {
        continue;
      }
      // From here on this is the game's window: it must stay.
      Watch(window);
      return window;
    }
    std::this_thread::sleep_for(kWindowPollInterval);
  }
  return std::nullopt;
}

// The first frame may have come before the window was watched, and the
// screen may stand still and show no other; a first present may be an
// empty one of the driver's. So the frame is there once the window is not
// black all over: no screen of the game is.
void XServer::WaitForFirstFrame(Window window, std::chrono::milliseconds limit) {
  // The deadline is looked at only after a capture, so even a limit of zero gets one look at the
  // window.
  const auto end = Clock::now() + limit;
  for (;;) {
    Pump();
    if (WatchedOf(window).destroyed) {
      throw std::runtime_error("the game's window " + Hex(window) + " was destroyed");
    }
    const std::vector<Rgb> pixels = Capture(window);
    if (std::any_of(pixels.begin(), pixels.end(), [](const Rgb& p) { return p != Rgb{}; })) {
      return;
    }
    if (Clock::now() >= end) {
      throw std::runtime_error("window " + Hex(window) + " showed no frame in " +
                               std::to_string(limit.count()) + " ms");
    }
    std::this_thread::sleep_for(kWindowPollInterval);
  }
}

// Begins the record that the other methods read. Watching a live window again changes nothing, so
// its frame count goes on.
void XServer::Watch(Window window) {
  // A new client may be given the ids of one that has gone: a window of
  // the same id that was destroyed before is another window.
  Check("watching " + Hex(window));
  // A DestroyNotify still in the queue must mark the old record before the lookup below, or a new
  // window given the same id would be taken for the old one.
  Pump();
  const auto found = watched_.find(window);
  if (found != watched_.end() && !found->second.destroyed) {
    return;
  }
  watched_.erase(window);
  // Its size is read after its changes are asked for: none is missed.
  XWindowAttributes attributes{};
  const auto errors = Trapped(display_, [&] {
    XSelectInput(display_, window, StructureNotifyMask);
    // Raw rectangles are reported one by one as they are drawn, so the damage need not be
    // subtracted before more is told.
    XDamageCreate(display_, window, XDamageReportRawRectangles);
    XGetWindowAttributes(display_, window, &attributes);
  });
  if (!errors.empty()) {
    throw std::runtime_error("the game's window " + Hex(window) +
                             " was destroyed right after it was mapped: " + Joined(errors));
  }
  // Creates the record. A size change that came after the selection is still in the queue, and the
  // next Pump applies it over this size.
  watched_[window].size = {attributes.width, attributes.height};
}

// Throws for a window that Watch never recorded, rather than making an empty record whose counts
// would stay at zero. A destroyed window still has its record.
XServer::Watched& XServer::WatchedOf(Window window) {
  const auto found = watched_.find(window);
  if (found == watched_.end()) {
    throw std::runtime_error("window " + Hex(window) + " was not found by WaitForWindow");
  }
  return found->second;
}

// Handles what has arrived and never waits for more. A caller that needs everything up to now runs
// Check first.
void XServer::Pump() {
  while (XPending(display_) > 0) {
    XEvent event;
    XNextEvent(display_, &event);
    if (event.type == damageEventBase_ + XDamageNotify) {
      // A frame's rectangles reach the server in one go, within a
      // millisecond or so; frames are 16 ms apart.
      const auto& damage = reinterpret_cast<const XDamageNotifyEvent&>(event);
      const auto found = watched_.find(damage.drawable);
      if (found == watched_.end()) {
        continue;
      }
      Watched& watched = found->second;
      // The gap is measured from the last rectangle, not the frame's first. Damage at 100, 102 and
      // 105 ms is one present, timed 100; damage at 116 starts the next, since 116 is at least 105
      // + 4.
      if (!watched.damaged || damage.timestamp >= watched.lastDamage + kSameFrameWithinMs) {
        watched.presents.push_back(damage.timestamp);
      }
      watched.damaged = true;
      watched.lastDamage = damage.timestamp;
      // Becomes true when a single rectangle covers the window at its recorded size, and stays so
      // until the size changes. Smaller rectangles that together cover the window do not count.
      watched.shownWhole =
          watched.shownWhole || (damage.area.x == 0 && damage.area.y == 0 &&
                                 Size{damage.area.width, damage.area.height} == watched.size);
      // A frame drawn by the server from its list damages the digits more
      // than once: their clear, then their glyphs.
      if (damage.area.x < kTimeDigitsRight && damage.area.x + damage.area.width > kTimeDigitsLeft &&
          damage.area.y < kTimeDigitsBottom &&
          damage.area.y + damage.area.height > kTimeDigitsTop &&
          (watched.gameScreenFrames.empty() ||
           damage.timestamp >= watched.gameScreenFrames.back() + kSameFrameWithinMs)) {
        // Only the first rectangle of a group is kept, so here the gap runs from that one: after
        // 100, damage at 102 adds nothing, while damage at 104 is a new frame.
        watched.gameScreenFrames.push_back(damage.timestamp);
      }
    } else if (event.type == ConfigureNotify) {
      const auto found = watched_.find(event.xconfigure.window);
      const Size size{event.xconfigure.width, event.xconfigure.height};
      // A ConfigureNotify also comes when a window is only moved. The size is compared so that a
      // move does not undo shownWhole.
      if (found != watched_.end() && found->second.size != size) {
        found->second.size = size;
        found->second.shownWhole = false;
      }
    } else if (event.type == DestroyNotify) {
      const auto found = watched_.find(event.xdestroywindow.window);
      if (found != watched_.end()) {
        // The record is kept rather than erased, so that waits can say the window was destroyed
        // and Watch can tell a reused id.
        found->second.destroyed = true;
      }
    }
    // The handler runs after the record is updated and so sees the new state. Damage to a window
    // not watched does not reach it, because of the continue above.
    if (eventHandler_) {
      eventHandler_(event);
    }
  }
}

// The reference leads into the live record: later pumps add to it, and Kill drops it. A caller
// that wants the times as they are now should copy them.
const std::vector<unsigned long>& XServer::Presents(Window window) {
  Check("counting frames");
  Pump();
  return WatchedOf(window).presents;
}

const std::vector<unsigned long>& XServer::GameScreenFrames(Window window) {
  Check("counting frames");
  Pump();
  return WatchedOf(window).gameScreenFrames;
}

// Pumps until done holds for the window's record; waitedFor is called only to word the failure.
// The condition is tested before the deadline, so a limit of zero still succeeds if it already
// holds.
void XServer::WaitUntil(Window window, const std::function<bool(const Watched&)>& done,
                        const std::function<std::string(const Watched&)>& waitedFor,
                        std::chrono::milliseconds limit) {
  const auto end = Clock::now() + limit;
  for (;;) {
    Pump();
    const Watched& watched = WatchedOf(window);
    if (watched.destroyed) {
      throw std::runtime_error("the game's window " + Hex(window) + " was destroyed");
    }
    if (done(watched)) {
      return;
    }
    if (Clock::now() >= end) {
      throw std::runtime_error("window " + Hex(window) + " showed " + waitedFor(watched) + " in " +
                               std::to_string(limit.count()) + " ms");
    }
    std::this_thread::sleep_for(kPollInterval);
  }
}

std::size_t XServer::PresentsSoFar(Window window) {
  Check("counting frames");  // and every event sent before now has arrived
  Pump();
  return WatchedOf(window).presents.size();
}

// Counts only frames that arrive after this call. Where the action that causes the frames comes
// first, take PresentsSoFar before it and use WaitForPresentsSince, as Tap does.
void XServer::WaitForPresents(Window window, int count, std::chrono::milliseconds limit) {
  WaitForPresentsSince(window, PresentsSoFar(window), count, limit);
}

void XServer::WaitForPresentsSince(Window window, std::size_t before, int count,
                                   std::chrono::milliseconds limit) {
  // The count must have been taken from the same record, which only grows, so the unsigned
  // difference cannot wrap. With 12 before and 2 wanted, the wait ends at 14 presents.
  const auto shown = [before](const Watched& watched) { return watched.presents.size() - before; };
  WaitUntil(
      window,
      [&](const Watched& watched) { return shown(watched) >= static_cast<std::size_t>(count); },
      [&](const Watched& watched) {
        return std::to_string(shown(watched)) + " of " + std::to_string(count) + " frames";
      },
      limit);
}

Size XServer::SizeOf(Window window) {
  Check("reading the size of " + Hex(window));
  Pump();
  return WatchedOf(window).size;
}

// Translates the window's own corner to the root's coordinates, so the answer is right for a
// window nested in another one too.
std::pair<int, int> XServer::Origin(Window window) {
  Window child = 0;
  int x = 0;
  int y = 0;
  XTranslateCoordinates(display_, window, DefaultRootWindow(display_), 0, 0, &x, &y, &child);
  Check("finding " + Hex(window));
  return {x, y};
}

void XServer::WaitForSize(Window window, Size size, std::chrono::milliseconds limit) {
  Check("waiting for a size");
  const std::string wanted = std::to_string(size.width) + " x " + std::to_string(size.height);
  // The right size alone is not enough: Pump clears shownWhole when the size changes, so this
  // waits for a full picture drawn at the new one.
  WaitUntil(
      window, [&](const Watched& watched) { return watched.size == size && watched.shownWhole; },
      [&](const Watched& watched) {
        return "no frame at " + wanted + " but " + std::to_string(watched.presents.size()) +
               " frames at " + std::to_string(watched.size.width) + " x " +
               std::to_string(watched.size.height) + (watched.shownWhole ? "" : ", none whole");
      },
      limit);
  // This wait has a limit of its own, so the whole call may take up to twice the limit.
  WaitForPresents(window, 2, limit);
}

// Also moves the window to the screen's top left corner.
void XServer::Resize(Window window, Size size, std::chrono::milliseconds limit) {
  XMoveResizeWindow(display_, window, 0, 0, size.width, size.height);
  Check("resizing " + Hex(window));
  WaitForSize(window, size, limit);
}

// Holds the key down until the frames have been shown, so a game that looks at the keys once a
// frame cannot miss it. The release is not waited for in frames. No modifier is pressed with it.
void XServer::Tap(Window window, unsigned long keysym, int framesShown,
                  std::chrono::milliseconds limit) {
  // Counted from before the press: the frame that shows the key may reach
  // the test before the server has answered the check of the press.
  const std::size_t before = PresentsSoFar(window);
  const KeyCode code = XKeysymToKeycode(display_, keysym);
  XTestFakeKeyEvent(display_, code, True, CurrentTime);
  Check("pressing a key");
  WaitForPresentsSince(window, before, framesShown, limit);
  XTestFakeKeyEvent(display_, code, False, CurrentTime);
  Check("releasing a key");
}

// Sends press and release back to back without waiting for a frame, so both may reach the game
// within the same one.
void XServer::Press(unsigned long keysym) {
  const KeyCode code = XKeysymToKeycode(display_, keysym);
  XTestFakeKeyEvent(display_, code, True, CurrentTime);
  XTestFakeKeyEvent(display_, code, False, CurrentTime);
  Check("pressing a key");
}

// The server refuses the focus to a window that is not viewable, and Check then throws.
void XServer::Focus(Window window) {
  XSetInputFocus(display_, window, RevertToPointerRoot, CurrentTime);
  Check("focusing " + Hex(window));
}

Window XServer::CreateOtherWindow() {
  const Window window =
      XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 100, 100, 0, 0, 0);
  XMapWindow(display_, window);
  Check("making a window");
  return window;
}

// The cover lies at the window's place on the screen and is always 640 x 480, whatever size the
// window has.
Window XServer::CreateWindowOver(Window window) {
  const auto [x, y] = Origin(window);
  const unsigned long white = WhitePixel(display_, DefaultScreen(display_));
  const Window cover = XCreateSimpleWindow(display_, DefaultRootWindow(display_), x, y, kWidthPx,
                                           kHeightPx, 0, white, white);
  XSetWindowAttributes attributes{};
  attributes.override_redirect = True;  // where it is put, whatever manages the windows
  // Must come before the mapping, since that is when a window manager would take the window over.
  XChangeWindowAttributes(display_, cover, CWOverrideRedirect, &attributes);
  XMapRaised(display_, cover);
  Check("covering " + Hex(window));
  return cover;
}

void XServer::Unmap(Window window) {
  XUnmapWindow(display_, window);
  Check("unmapping " + Hex(window));
}

void XServer::Map(Window window) {
  XMapWindow(display_, window);
  Check("mapping " + Hex(window));
}

XWindowAttributes XServer::Attributes(Window window) {
  XWindowAttributes attributes{};
  XGetWindowAttributes(display_, window, &attributes);
  Check("reading the attributes of " + Hex(window));
  return attributes;
}

// Asks the game to close its window, as a window manager's close button does; what follows is up
// to the game.
void XServer::RequestClose(Window window) {
  SendProtocol(window, "WM_DELETE_WINDOW");
}

void XServer::SendProtocol(Window window, const std::string& protocol) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display_, protocol.c_str(), False));
  event.xclient.data.l[1] = CurrentTime;
  // With an empty event mask the server sends the event to the client that created the window,
  // whatever events that client has selected.
  XSendEvent(display_, window, False, NoEventMask, &event);
  Check("sending " + protocol + " to " + Hex(window));
}

// Looks at least once, even with a limit of zero. A window that has gone makes Attributes throw
// instead of giving false.
bool XServer::ViewableWithin(Window window, std::chrono::milliseconds limit) {
  const auto end = Clock::now() + limit;
  while (Attributes(window).map_state != IsViewable) {
    if (Clock::now() >= end) {
      return false;
    }
    std::this_thread::sleep_for(kCaptureInterval);
  }
  return true;
}

// Gives the last capture even when the time ran out before it was as wanted, so the caller has to
// test the picture itself and can report what was shown.
std::vector<Rgb> XServer::CaptureWhen(Window window,
                                      const std::function<bool(const std::vector<Rgb>&)>& shown,
                                      std::chrono::milliseconds limit) {
  const auto end = Clock::now() + limit;
  std::vector<Rgb> pixels = Capture(window);
  while (!shown(pixels) && Clock::now() < end) {
    std::this_thread::sleep_for(kCaptureInterval);
    pixels = Capture(window);
  }
  return pixels;
}

// The window must be viewable and its top left 640 x 480 pixels on the screen, or the server
// refuses the request. A window that was never watched can be captured too.
std::vector<Rgb> XServer::Capture(Window window) {
  Check("capturing " + Hex(window));
  Pump();
  const auto found = watched_.find(window);
  if (found != watched_.end() && found->second.destroyed) {
    throw std::runtime_error("cannot capture window " + Hex(window) + ": it was destroyed");
  }
  XImage* image = nullptr;
  // Trapped so that the server's refusal is told in the exception below, together with the window,
  // and not by some later check.
  const auto errors = Trapped(display_, [&] {
    image = XGetImage(display_, window, 0, 0, kWidthPx, kHeightPx, AllPlanes, ZPixmap);
  });
  if (image == nullptr) {
    throw std::runtime_error("cannot capture window " + Hex(window) + ": " + Joined(errors));
  }
  std::vector<Rgb> pixels = PixelsOf(image, {kWidthPx, kHeightPx});
  XDestroyImage(image);
  return pixels;
}

// Reads the screen at the window's place, so the picture includes whatever lies over the window.
// The window must lie wholly on the screen.
Image XServer::CaptureAtItsSize(Window window) {
  const Size size = SizeOf(window);
  const auto [x, y] = Origin(window);
  XImage* image = nullptr;
  const auto errors = Trapped(display_, [&] {
    image = XGetImage(display_, DefaultRootWindow(display_), x, y, size.width, size.height,
                      AllPlanes, ZPixmap);
  });
  if (image == nullptr) {
    throw std::runtime_error("cannot capture the screen under window " + Hex(window) + ": " +
                             Joined(errors));
  }
  Image captured{size.width, size.height, PixelsOf(image, size)};
  XDestroyImage(image);
  return captured;
}

void ScreenSizes::ChangeTo(const std::string& server, int width, int height) {
  const auto xrandr = [&](std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), "xrandr");
    Process run(Launch{arguments, {{"DISPLAY", server}}});
    // An empty answer from WaitFor counts as a failure, just as a status other than 0 does.
    if (run.WaitFor(20s) != std::optional<int>(0)) {
      throw std::runtime_error("xrandr failed: " + run.Stderr());
    }
  };
  const std::string w = std::to_string(width);
  const std::string h = std::to_string(height);
  const std::string mode = "test-" + w + "x" + h;
  // A mode can be defined only once on a server, so its name is remembered. The names do not tell
  // servers apart: one object is for one server.
  if (std::find(modes_.begin(), modes_.end(), mode) == modes_.end()) {
    // Xvfb shows no picture, so the timings need only be in order.
    const auto after = [](int size, int by) { return std::to_string(size + by); };
    // For 800 x 600 the timings are 800 808 816 824 and 600 601 602 603: the visible size, the
    // start and end of the sync, and the total.
    xrandr({"--newmode", mode, "60", w, after(width, 8), after(width, 16), after(width, 24), h,
            after(height, 1), after(height, 2), after(height, 3)});
    // A mode has to be added to the output before the output can be switched to it.
    xrandr({"--addmode", "screen", mode});
    modes_.push_back(mode);
  }
  xrandr({"--output", "screen", "--mode", mode});
  // Xlib keeps the screen's size as it was when the connection was opened, so only a new
  // connection shows the change.
  Display* display = XOpenDisplay(server.c_str());
  if (display == nullptr) {
    throw std::runtime_error("cannot connect to " + server);
  }
  const int shownWidth = DisplayWidth(display, DefaultScreen(display));
  const int shownHeight = DisplayHeight(display, DefaultScreen(display));
  XCloseDisplay(display);
  if (shownWidth != width || shownHeight != height) {
    throw std::runtime_error("xrandr left the screen at " + std::to_string(shownWidth) + " x " +
                             std::to_string(shownHeight));
  }
}

std::unique_ptr<Process> StartGame(const std::string& binary, const XServer& server,
                                   const NetworkScope& scope, const std::string& runtimeDir,
                                   std::map<std::string, std::string> env,
                                   std::vector<int> closedStreams,
                                   const std::vector<std::string>& options) {
  // An entry the test already gave in env stays as it is, since emplace does not replace one;
  // these are defaults.
  env.emplace("DISPLAY", server.name());
  env.emplace("SDL_VIDEODRIVER", "x11");
  env.emplace("XDG_RUNTIME_DIR", runtimeDir);
  // The game's own language, whatever the machine's locale, unless the
  // test sets one.
  for (const char* locale : kLocaleVariables) {
    env.emplace(locale, "");
  }
  std::vector<std::string> argv{binary};
  argv.insert(argv.end(), options.begin(), options.end());
  return std::make_unique<Process>(
      Launch{std::move(argv), std::move(env), -1, std::move(closedStreams), &scope});
}

// The server lists the root's children from the lowest to the highest, so a greater position is
// higher up. A window not in the list gets the position past the end and counts as above every
// listed one.
bool StackedAbove(Display* display, Window a, Window b) {
  Window root = 0;
  Window parent = 0;
  Window* children = nullptr;
  unsigned count = 0;
  XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count);
  const std::vector<Window> bottomToTop(children, children + count);
  XFree(children);
  const auto at = [&](Window w) {
    return std::find(bottomToTop.begin(), bottomToTop.end(), w) - bottomToTop.begin();
  };
  return at(a) > at(b);
}

std::size_t MostFramesWithin(const std::vector<unsigned long>& timesMs, unsigned long spanMs) {
  const auto msBetween = [](unsigned long earlier, unsigned long later) {
    // Server times are 32-bit milliseconds that start again at zero after about 49 days. The mask
    // keeps the difference right across that: from 0xFFFFFFF0 to 0x10 is 32 ms.
    return (later - earlier) & 0xFFFFFFFFul;
  };
  std::size_t most = 0;
  // For each first frame i, j moves to just past the last frame within the span and never has to
  // go back, provided the times are in order. Times 0, 16, 32, 48 with a span of 32 give 3, as
  // both ends count.
  for (std::size_t i = 0, j = 0; i < timesMs.size(); ++i) {
    while (j < timesMs.size() && msBetween(timesMs[i], timesMs[j]) <= spanMs) {
      ++j;
    }
    most = std::max(most, j - i);
  }
  return most;
}

// The right and bottom edges are exclusive, and the rectangle is cut to the picture. The tolerance
// holds for each channel by itself: with 10, a red of 210 is near 200 and one of 211 is not.
int CountNear(const std::vector<Rgb>& pixels, int x0, int y0, int x1, int y1, Rgb colour,
              int tolerance) {
  if (pixels.size() != static_cast<std::size_t>(kWidthPx * kHeightPx)) {
    throw std::runtime_error("not a capture of the window");
  }
  int count = 0;
  for (int y = std::max(y0, 0); y < std::min(y1, kHeightPx); ++y) {
    for (int x = std::max(x0, 0); x < std::min(x1, kWidthPx); ++x) {
      const Rgb& p = pixels[y * kWidthPx + x];
      count += std::abs(p.r - colour.r) <= tolerance && std::abs(p.g - colour.g) <= tolerance &&
               std::abs(p.b - colour.b) <= tolerance;
    }
  }
  return count;
}

std::vector<Rgb> ReadSnapshotBmp(const std::string& path) {
  constexpr int kWidthPx = 640;
  constexpr int kHeightPx = 480;
  std::ifstream file(path, std::ios::binary);
  std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(file)), {});
  constexpr std::size_t kHeaderBytes = 54;
  // A missing file reads as no bytes, so it gives an empty picture just as one of the wrong length
  // does. The length, 54 + 640 * 480 * 4 = 1228854 bytes, is all that is checked; the header is
  // not read.
  if (bytes.size() != kHeaderBytes + std::size_t{kWidthPx} * kHeightPx * 4) {
    return {};
  }
  std::vector<Rgb> pixels;
  pixels.reserve(std::size_t{kWidthPx} * kHeightPx);
  for (int y = 0; y < kHeightPx; ++y) {
    // The rows are stored from the bottom up, so the picture's top row, y = 0, is row 479 of the
    // file.
    const unsigned char* row = &bytes[kHeaderBytes + std::size_t(kHeightPx - 1 - y) * kWidthPx * 4];
    for (int x = 0; x < kWidthPx; ++x) {
      // The bytes of a pixel are blue, green, red and a fourth that is left out.
      pixels.push_back({row[4 * x + 2], row[4 * x + 1], row[4 * x]});
    }
  }
  return pixels;
}

// Equal pictures give an empty text, so a test can compare the result with "" and have the
// difference in its failure message.
std::string PictureDifference(const std::vector<Rgb>& shown, const std::vector<Rgb>& expected) {
  constexpr std::size_t kWidthPx = 640;
  if (shown.size() != expected.size()) {
    return "sizes differ";
  }
  std::size_t count = 0;
  std::size_t first = 0;
  for (std::size_t i = 0; i < shown.size(); ++i) {
    // The count goes up only for pixels that differ, and the index is kept only when it was still
    // zero, so first is the topmost difference, leftmost in its row.
    if (!(shown[i] == expected[i]) && count++ == 0) {
      first = i;
    }
  }
  if (count == 0) {
    return "";
  }
  const Rgb& a = shown[first];
  const Rgb& b = expected[first];
  std::ostringstream text;
  // The index is turned back into a place by the width of 640: index 1285 is (5, 2).
  text << count << " pixels differ, the first at (" << first % kWidthPx << ", " << first / kWidthPx
       << "): " << a.r << "," << a.g << "," << a.b << " instead of " << b.r << "," << b.g << ","
       << b.b;
  return text.str();
}

// Waits for the file named by signal to appear, and gives up early once the tool has ended.
bool FramesToolShows(const std::string& signal, Process& tool, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!std::filesystem::exists(signal) && tool.Running() &&
         std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // Looked at once more, since the tool may have made the file and ended between the loop's look
  // for it and the check that the tool is running.
  return std::filesystem::exists(signal);
}

}  // namespace e2e
