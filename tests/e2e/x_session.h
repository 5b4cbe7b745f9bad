// The real program in a real X window: its own Xvfb server, the built
// minigame started in it, real key events through XTEST, the window's frames
// counted as they are shown, and its pixels read back.
//
// Every X request the tests make is checked: an error the test did not ask
// for (a window that is gone, a capture of a window that cannot be read)
// throws, so the test fails where it happened instead of reading black
// pixels later.
#pragma once

#include <X11/Xlib.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "process.h"

namespace e2e {

struct Rgb {
  int r;
  int g;
  int b;

  bool operator==(const Rgb&) const = default;
};

// A window's pixels at its size, row by row.
struct Image {
  int width = 0;
  int height = 0;
  std::vector<Rgb> pixels;

  const Rgb& At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

struct Size {
  int width;
  int height;

  bool operator==(const Size&) const = default;
};

// How long a window that draws may take to show its next frames.
constexpr auto kFramesLimit = 10s;

// An Xvfb server of the test's own, and a connection to it.
class XServer {
 public:
  // The screen, unless a test asks for another, holds the game's window and
  // one of the test's beside it.
  explicit XServer(Size screen = {1024, 768});
  ~XServer();
  XServer(const XServer&) = delete;
  XServer& operator=(const XServer&) = delete;

  Display* display() const { return display_; }
  const std::string& name() const { return name_; }

  // Every top-level window titled title.
  std::vector<Window> WindowsTitled(const std::string& title);
  // Waits for the window of process pid titled title to be mapped with its
  // class set, and to show its first frames. Throws when that window is
  // destroyed meanwhile: a game's window keeps its id for the game's life.
  std::optional<Window> WaitForWindow(const std::string& title, pid_t pid,
                                      std::chrono::milliseconds limit);
  // The same without waiting for a frame: the window found, mapped, is
  // watched from then on, whatever it shows.
  std::optional<Window> WaitForMappedWindow(const std::string& title, pid_t pid,
                                            std::chrono::milliseconds limit);

  // The frames a window has shown since WaitForWindow found it: the X
  // server's time (milliseconds) of each. A frame sends only what changed,
  // as one or more rectangles that reach the server together; a frame that
  // changed nothing sends nothing and is not seen.
  const std::vector<unsigned long>& Presents(Window window);
  // The frames of the game screen, one each however close together they
  // come: the server's time of each rectangle over the time's last digits,
  // which every frame there changes.
  const std::vector<unsigned long>& GameScreenFrames(Window window);
  // Waits for the window to show count more frames after every request made
  // so far; throws if it does not within the limit or is destroyed.
  void WaitForPresents(Window window, int count, std::chrono::milliseconds limit = kFramesLimit);

  // The window's size, as the server last told it.
  Size SizeOf(Window window);
  // The window's place on the screen.
  std::pair<int, int> Origin(Window window);
  // Waits for the window to take the size and for a frame to cover it
  // whole at that size (at a new size the server clears the window first),
  // then for two frames more; throws if that does not happen within the
  // limit or the window is destroyed.
  void WaitForSize(Window window, Size size, std::chrono::milliseconds limit = kFramesLimit);
  // What a window manager does when the player drags the window's corner,
  // the window kept at the screen's top left; returns as WaitForSize does.
  void Resize(Window window, Size size, std::chrono::milliseconds limit = kFramesLimit);

  // Presses a key (an X keysym), holds it until the window has shown
  // framesShown frames, then releases it. On a screen that stands still
  // the one frame the key changes is all it shows; where every frame
  // changes, the second frame after the press is the first sure to have
  // read it. Held until then, the key is seen even by a game that gets the
  // focus only meanwhile (a window that gets the focus is told which keys
  // are down).
  void Tap(Window window, unsigned long keysym, int framesShown,
           std::chrono::milliseconds limit = kFramesLimit);
  // Presses a key and releases it at once, without waiting: a key whose
  // effect the caller waits for itself.
  void Press(unsigned long keysym);
  void Focus(Window window);
  // A plain window of the test's own, to take the focus away; it covers no
  // part of a window in the middle of the screen.
  Window CreateOtherWindow();
  // A white window of the test's own over the whole of the given one.
  Window CreateWindowOver(Window window);
  // What a window manager does to minimise a window and to restore it.
  void Unmap(Window window);
  void Map(Window window);
  XWindowAttributes Attributes(Window window);
  // Whether the window is viewable before the limit passes: a map takes
  // effect when the server has done it.
  bool ViewableWithin(Window window, std::chrono::milliseconds limit = kFramesLimit);
  // What a window manager does when the user closes the window.
  void RequestClose(Window window);
  // What a window manager tells a window it manages: a WM_PROTOCOLS message
  // of the protocol named (WM_DELETE_WINDOW, WM_TAKE_FOCUS).
  void SendProtocol(Window window, const std::string& protocol);

  // The window's pixels, row by row, as 640 x 480 colours. The window must
  // be mapped.
  std::vector<Rgb> Capture(Window window);
  // The window's pixels once shown holds of them, or the last ones looked
  // at once the limit has passed: a picture comes when it comes, and a
  // frame's rectangles may reach the server apart, so a capture may fall
  // between them.
  std::vector<Rgb> CaptureWhen(Window window,
                               const std::function<bool(const std::vector<Rgb>&)>& shown,
                               std::chrono::milliseconds limit = kFramesLimit);
  // What the screen shows where the window is, at the window's size: read
  // from the screen, so a window the game has moved into one of its own for
  // full screen is read where it shows.
  Image CaptureAtItsSize(Window window);

  // Every event read from now on is handed to the handler too, after the
  // server's own bookkeeping, until another handler is set: where a test
  // that stands in for a window manager answers what windows ask of it.
  void SetEventHandler(std::function<void(const XEvent&)> handler) {
    eventHandler_ = std::move(handler);
  }

  // Kills the server outright, as a crash of the display would; the test's
  // own connection is closed first.
  void Kill();

  // Throws if a request made so far failed, saying what was being done.
  void Check(const std::string& doing);

 private:
  struct Watched {
    std::vector<unsigned long> presents;
    std::vector<unsigned long> gameScreenFrames;
    unsigned long lastDamage = 0;  // the server's time of the last rectangle
    bool damaged = false;          // since it was watched
    bool destroyed = false;
    Size size{0, 0};
    bool shownWhole = false;  // a frame covered the window at its size
  };

  // Counts frames and notices the end of a window from now on.
  void Watch(Window window);
  void WaitForFirstFrame(Window window, std::chrono::milliseconds limit);
  // Reads every event that has arrived.
  void Pump();
  Watched& WatchedOf(Window window);
  // The frames the window has shown so far, every event sent before now
  // read.
  std::size_t PresentsSoFar(Window window);
  // Waits until the window has shown count frames more than before.
  void WaitForPresentsSince(Window window, std::size_t before, int count,
                            std::chrono::milliseconds limit);
  // Reads events until done holds; throws when the window is destroyed or
  // the limit passes, saying what was waited for.
  void WaitUntil(Window window, const std::function<bool(const Watched&)>& done,
                 const std::function<std::string(const Watched&)>& waitedFor,
                 std::chrono::milliseconds limit);

  std::unique_ptr<Process> server_;
  Display* display_ = nullptr;
  std::string name_;
  int damageEventBase_ = 0;
  std::map<Window, Watched> watched_;
  std::function<void(const XEvent&)> eventHandler_;
};

// The size of an Xvfb server's screen changed as when a monitor is swapped
// or a remote desktop resized: xrandr gives Xvfb's one output, "screen", a
// mode of that size (made the first time) and the screen the mode's size.
class ScreenSizes {
 public:
  // Returns once the screen of the server (named as DISPLAY names it) has
  // the size; throws if it did not take it.
  void ChangeTo(const std::string& server, int width, int height);

 private:
  std::vector<std::string> modes_;  // made so far
};

// The variables a game takes its language from.
inline constexpr const char* kLocaleVariables[] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};

// Starts the game's binary on the server, in the network scope, with the given
// runtime directory, further variables and command-line options. The
// locale's variables are unset, unless given: the game draws its own
// language.
std::unique_ptr<Process> StartGame(const std::string& binary, const XServer& server,
                                   const NetworkScope& scope, const std::string& runtimeDir,
                                   std::map<std::string, std::string> env = {},
                                   std::vector<int> closedStreams = {},
                                   const std::vector<std::string>& options = {});

// Whether window a is stacked above window b, both children of the root:
// top-level windows where no window manager has framed them.
bool StackedAbove(Display* display, Window a, Window b);

// The most frames of the list (the X server's times of each, in
// milliseconds, as Presents gives them) that any span of spanMs holds. The
// server's clock is 32 bits of milliseconds, and wraps.
std::size_t MostFramesWithin(const std::vector<unsigned long>& timesMs, unsigned long spanMs);

// Pixels in [x0, x1) x [y0, y1) within tolerance of a colour.
int CountNear(const std::vector<Rgb>& pixels, int x0, int y0, int x1, int y1, Rgb colour,
              int tolerance = 24);

// A 32-bit BMP as the snapshot tools write it (rows bottom up, blue first),
// as 640 x 480 colours row by row from the top; empty where it is not one.
std::vector<Rgb> ReadSnapshotBmp(const std::string& path);

// Where two pictures differ: how many pixels, and the first of them;
// empty where they are the same.
std::string PictureDifference(const std::vector<Rgb>& shown, const std::vector<Rgb>& expected);

// Waits until the frames tool (tools/window_frames.cpp) says, by the file
// it writes, that a frame is in its window; false once the tool has ended
// or the limit has passed first.
bool FramesToolShows(const std::string& signal, Process& tool,
                     std::chrono::milliseconds limit = std::chrono::seconds(60));

}  // namespace e2e
