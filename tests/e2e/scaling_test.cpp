// The real program in a real X window of any size: the picture scaled by the
// largest whole factor that fits, centred between black bars, in crisp
// square blocks, on both drawing paths; F11 to full screen and back; and 60
// frames a second at every size.
//
// The screen here is larger than the other real-window tests' so that a
// window three times the picture fits on it. Xvfb has no window manager:
// the test resizes the window itself, as a window manager would for the
// player, and reads its pixels back.
// GoogleTest before Xlib, whose macros (None, Bool) would break it.
#include <gtest/gtest.h>
// clang-format off
#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
// clang-format on
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "process.h"
#include "x_session.h"

namespace {

using namespace e2e;
using Clock = std::chrono::steady_clock;

constexpr int kPictureWidthPx = 640;
constexpr int kPictureHeightPx = 480;
constexpr int kScreenWidthPx = 2048;
constexpr int kScreenHeightPx = 1536;
constexpr auto kStartLimit = 10s;
constexpr auto kEndLimit = 5s;
// How long a resize, a switch or a few frames may take, even on a loaded
// machine drawing three times the pixels in software.
constexpr auto kWaitLimit = 20s;
constexpr auto kPollInterval = 1ms;

struct Rgb {
  int r = 0;
  int g = 0;
  int b = 0;

  bool operator==(const Rgb&) const = default;
};

constexpr Rgb kBlack{0, 0, 0};
constexpr Rgb kWhite{255, 255, 255};

struct Image {
  int width = 0;
  int height = 0;
  std::vector<Rgb> pixels;

  const Rgb& At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

std::string errors;  // the X errors since the last check

int RecordXError(Display* display, XErrorEvent* error) {
  char text[128] = {};
  XGetErrorText(display, error->error_code, text, sizeof text);
  errors += std::string(errors.empty() ? "" : "; ") + text + " (request " +
            std::to_string(error->request_code) + ")";
  return 0;
}

// An Xvfb server with a large screen, a connection to it, and the game's
// window on it, watched: its size and each frame it shows.
class BigScreen {
 public:
  BigScreen() {
    int fds[2];
    if (pipe(fds) != 0) {
      throw std::runtime_error("pipe");
    }
    const int keep = fcntl(fds[1], F_DUPFD, 10);
    fcntl(fds[0], F_SETFD, FD_CLOEXEC);
    const std::string screen =
        std::to_string(kScreenWidthPx) + "x" + std::to_string(kScreenHeightPx) + "x24";
    server_ =
        std::make_unique<Process>(Launch{{"Xvfb", "-displayfd", std::to_string(keep), "-screen",
                                          "0", screen, "-nolisten", "tcp", "-noreset"},
                                         {},
                                         keep});
    close(keep);
    close(fds[1]);
    std::string number;
    char c = 0;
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
    XSetErrorHandler(RecordXError);
    int errorBase = 0;
    if (!XDamageQueryExtension(display_, &damageEventBase_, &errorBase)) {
      throw std::runtime_error(name_ + " has no DAMAGE extension");
    }
  }
  ~BigScreen() {
    XCloseDisplay(display_);
    server_->Signal(SIGTERM);
    server_->WaitFor(5s);
  }
  BigScreen(const BigScreen&) = delete;
  BigScreen& operator=(const BigScreen&) = delete;

  const std::string& name() const { return name_; }

  // From now on the test stands in for a window manager in one respect: it
  // answers a window's requests for full screen (EWMH's _NET_WM_STATE), as
  // desktops do. Without any window manager SDL falls back to a full screen
  // of its own that leaves the window at its size. It puts the window back
  // where it was when full screen ends, and leaves its size to the game:
  // not every window manager restores that.
  void ActAsWindowManager() {
    const Window root = DefaultRootWindow(display_);
    const Window check = XCreateSimpleWindow(display_, root, 0, 0, 1, 1, 0, 0, 0);
    for (const Window w : {root, check}) {
      XChangeProperty(display_, w, AtomNamed("_NET_SUPPORTING_WM_CHECK"), XA_WINDOW, 32,
                      PropModeReplace, reinterpret_cast<const unsigned char*>(&check), 1);
    }
    const std::string wmName = "scaling test";
    XChangeProperty(display_, check, AtomNamed("_NET_WM_NAME"), AtomNamed("UTF8_STRING"), 8,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(wmName.data()),
                    static_cast<int>(wmName.size()));
    const Atom supported[] = {AtomNamed("_NET_WM_STATE"), AtomNamed("_NET_WM_STATE_FULLSCREEN")};
    XChangeProperty(display_, root, AtomNamed("_NET_SUPPORTED"), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(supported), 2);
    // And, as a real one does, it fits a full-screen window to the screen
    // again when the screen changes size.
    XSelectInput(display_, root, SubstructureNotifyMask | StructureNotifyMask);
    Check("standing in for a window manager");
  }

  // The screen takes a new size, as when a monitor is swapped or a remote
  // desktop resized.
  void ChangeScreenTo(int width, int height) { sizes_.ChangeTo(name_, width, height); }

  // Waits for the game's window (process pid) to be mapped and to show its
  // first frames, and watches it from then on.
  bool WaitForWindow(pid_t pid) {
    const Atom pidAtom = XInternAtom(display_, "_NET_WM_PID", False);
    const auto end = Clock::now() + kStartLimit;
    while (Clock::now() < end && window_ == 0) {
      for (const Window candidate : TopLevelWindows()) {
        if (OwnerOf(candidate, pidAtom) == pid && Viewable(candidate)) {
          window_ = candidate;
          break;
        }
      }
      std::this_thread::sleep_for(10ms);
    }
    if (window_ == 0) {
      return false;
    }
    XSelectInput(display_, window_, StructureNotifyMask);
    XDamageCreate(display_, window_, XDamageReportRawRectangles);
    XWindowAttributes attributes{};
    XGetWindowAttributes(display_, window_, &attributes);
    width_ = attributes.width;
    height_ = attributes.height;
    Check("watching the game's window");
    // The first frame may have come before the window was watched, and the
    // menu shows no other: the window holds it once it is not all black.
    WaitUntil(
        [&] {
          const Image image = Capture();
          return std::any_of(image.pixels.begin(), image.pixels.end(),
                             [](const Rgb& p) { return !(p == kBlack); });
        },
        "a first frame");
    return true;
  }

  Window window() const { return window_; }
  int width() const { return width_; }
  int height() const { return height_; }

  // The X server's times (milliseconds) of the frames shown so far.
  const std::vector<unsigned long>& Presents() {
    Pump();
    return presents_;
  }

  // Waits until the window shows count more frames after every request made
  // so far.
  void WaitForPresents(int count) {
    Check("waiting for frames");
    WaitUntil([&, before = Presents().size()] { return presents_.size() >= before + count; },
              std::to_string(count) + " frames");
  }

  // What a window manager does when the player drags the window's corner,
  // the window kept on the screen; returns once the window has shown two
  // frames at its new size.
  void Resize(int width, int height) {
    XMoveResizeWindow(display_, window_, 0, 0, width, height);
    Check("resizing the window");
    WaitForSize(width, height);
  }

  // At a new size the window is first cleared by the server, then sent
  // whole by the game: the picture is there once a frame covers it all.
  void WaitForSize(int width, int height) {
    WaitUntil([&] { return width_ == width && height_ == height && shownWhole_; },
              "the window at " + std::to_string(width) + " x " + std::to_string(height) +
                  ", shown whole");
    WaitForPresents(2);
  }

  void Focus() {
    XSetInputFocus(display_, window_, RevertToPointerRoot, CurrentTime);
    Check("focusing the window");
  }

  // Presses a key on a screen that stands still, holds it until the frame
  // that shows what it did, and releases it.
  void Tap(KeySym keysym) {
    const KeyCode code = XKeysymToKeycode(display_, keysym);
    XTestFakeKeyEvent(display_, code, True, CurrentTime);
    WaitForPresents(1);
    XTestFakeKeyEvent(display_, code, False, CurrentTime);
    Check("releasing a key");
  }

  // Presses a key and releases it at once, without waiting: a key whose
  // effect the caller waits for itself.
  void Press(KeySym keysym) {
    const KeyCode code = XKeysymToKeycode(display_, keysym);
    XTestFakeKeyEvent(display_, code, True, CurrentTime);
    XTestFakeKeyEvent(display_, code, False, CurrentTime);
    Check("pressing a key");
  }

  // What the screen shows where the window is, at the window's size. The
  // window may have been moved into another (the game's full screen).
  Image Capture() {
    Window child = 0;
    int x = 0;
    int y = 0;
    XTranslateCoordinates(display_, window_, DefaultRootWindow(display_), 0, 0, &x, &y, &child);
    XImage* image =
        XGetImage(display_, DefaultRootWindow(display_), x, y, width_, height_, AllPlanes, ZPixmap);
    Check("capturing the window");
    if (image == nullptr) {
      throw std::runtime_error("no image of the window");
    }
    Image captured{width_, height_, {}};
    captured.pixels.reserve(static_cast<std::size_t>(width_) * height_);
    for (int row = 0; row < height_; ++row) {
      for (int column = 0; column < width_; ++column) {
        const unsigned long p = XGetPixel(image, column, row);
        captured.pixels.push_back({static_cast<int>((p >> 16) & 0xFF),
                                   static_cast<int>((p >> 8) & 0xFF), static_cast<int>(p & 0xFF)});
      }
    }
    XDestroyImage(image);
    return captured;
  }

  // Whether the window is in full screen as the stand-in window manager
  // gave it.
  bool FullScreenByWindowManager() {
    Pump();
    return fullScreen_;
  }

  // The window's place on the screen.
  std::pair<int, int> Origin() {
    Window child = 0;
    int x = 0;
    int y = 0;
    XTranslateCoordinates(display_, window_, DefaultRootWindow(display_), 0, 0, &x, &y, &child);
    Check("finding the window");
    return {x, y};
  }

 private:
  std::vector<Window> TopLevelWindows() {
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    std::vector<Window> found;
    if (XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &count) != 0) {
      found.assign(children, children + count);
      XFree(children);
    }
    return found;
  }

  long OwnerOf(Window window, Atom pidAtom) {
    long owner = -1;
    Atom type = 0;
    int format = 0;
    unsigned long items = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display_, window, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format,
                           &items, &after, &data) == Success &&
        data != nullptr && format == 32 && items == 1) {
      owner = *reinterpret_cast<long*>(data);
    }
    if (data != nullptr) {
      XFree(data);
    }
    XSync(display_, False);
    errors.clear();  // a window that went meanwhile is not the game's
    return owner;
  }

  bool Viewable(Window window) {
    XWindowAttributes attributes{};
    const bool viewable = XGetWindowAttributes(display_, window, &attributes) != 0 &&
                          attributes.map_state == IsViewable;
    XSync(display_, False);
    errors.clear();
    return viewable;
  }

  void Check(const std::string& doing) {
    XSync(display_, False);
    if (!errors.empty()) {
      const std::string what = errors;
      errors.clear();
      throw std::runtime_error("X error while " + doing + ": " + what);
    }
  }

  void WaitUntil(const std::function<bool()>& done, const std::string& what) {
    const auto end = Clock::now() + kWaitLimit;
    for (;;) {
      Pump();
      if (destroyed_) {
        throw std::runtime_error("the game's window was destroyed");
      }
      if (done()) {
        return;
      }
      if (Clock::now() >= end) {
        throw std::runtime_error("no " + what + " within the time; the window is " +
                                 std::to_string(width_) + " x " + std::to_string(height_) +
                                 " and showed " + std::to_string(presents_.size()) + " frames");
      }
      std::this_thread::sleep_for(kPollInterval);
    }
  }

  // A frame sends only what changed, as rectangles that reach the server
  // in one go, within a millisecond or so; frames are 16 ms apart.
  void Pump() {
    constexpr unsigned long kSameFrameWithinMs = 4;
    while (XPending(display_) > 0) {
      XEvent event;
      XNextEvent(display_, &event);
      if (event.type == damageEventBase_ + XDamageNotify) {
        const auto& damage = reinterpret_cast<const XDamageNotifyEvent&>(event);
        if (!damaged_ || damage.timestamp >= lastDamage_ + kSameFrameWithinMs) {
          presents_.push_back(damage.timestamp);
        }
        damaged_ = true;
        lastDamage_ = damage.timestamp;
        shownWhole_ = shownWhole_ || (damage.area.x == 0 && damage.area.y == 0 &&
                                      damage.area.width == width_ && damage.area.height == height_);
      } else if (event.type == ClientMessage && event.xclient.window == window_ &&
                 event.xclient.message_type == AtomNamed("_NET_WM_STATE") &&
                 static_cast<Atom>(event.xclient.data.l[1]) ==
                     AtomNamed("_NET_WM_STATE_FULLSCREEN")) {
        SetFullScreen(event.xclient.data.l[0] == kNetWmStateAdd ||
                      (event.xclient.data.l[0] == kNetWmStateToggle && !fullScreen_));
      } else if (event.type == ConfigureNotify && event.xconfigure.window == window_) {
        if (width_ != event.xconfigure.width || height_ != event.xconfigure.height) {
          shownWhole_ = false;
        }
        width_ = event.xconfigure.width;
        height_ = event.xconfigure.height;
      } else if (event.type == ConfigureNotify &&
                 event.xconfigure.window == DefaultRootWindow(display_)) {
        screenWidth_ = event.xconfigure.width;
        screenHeight_ = event.xconfigure.height;
        if (fullScreen_) {
          XMoveResizeWindow(display_, window_, 0, 0, screenWidth_, screenHeight_);
        }
      } else if (event.type == DestroyNotify && event.xdestroywindow.window == window_) {
        destroyed_ = true;
      }
    }
  }

  static constexpr long kNetWmStateAdd = 1;
  static constexpr long kNetWmStateToggle = 2;

  Atom AtomNamed(const char* name) { return XInternAtom(display_, name, False); }

  void SetFullScreen(bool full) {
    if (full && !fullScreen_) {
      windowedOrigin_ = Origin();
      XMoveResizeWindow(display_, window_, 0, 0, screenWidth_, screenHeight_);
    } else if (!full && fullScreen_) {
      XMoveWindow(display_, window_, windowedOrigin_.first, windowedOrigin_.second);
    }
    fullScreen_ = full;
    const Atom state = AtomNamed("_NET_WM_STATE_FULLSCREEN");
    XChangeProperty(display_, window_, AtomNamed("_NET_WM_STATE"), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&state), full ? 1 : 0);
  }

  std::unique_ptr<Process> server_;
  Display* display_ = nullptr;
  bool fullScreen_ = false;
  int screenWidth_ = kScreenWidthPx;  // as the stand-in window manager last heard
  int screenHeight_ = kScreenHeightPx;
  ScreenSizes sizes_;
  std::pair<int, int> windowedOrigin_;
  std::string name_;
  int damageEventBase_ = 0;
  Window window_ = 0;
  int width_ = 0;
  int height_ = 0;
  bool destroyed_ = false;
  std::vector<unsigned long> presents_;
  bool damaged_ = false;
  unsigned long lastDamage_ = 0;  // the server's time of the last rectangle
  bool shownWhole_ = false;       // a frame covered the window at its size
};

// Where the picture lies in a window of the given size.
struct Placement {
  int factor;
  int left;
  int top;
};

Placement PlacementIn(int width, int height) {
  const int factor = std::max(1, std::min(width / kPictureWidthPx, height / kPictureHeightPx));
  return {factor, (width - kPictureWidthPx * factor) / 2, (height - kPictureHeightPx * factor) / 2};
}

// What a look at the window found: the picture taken back to 640 x 480 (one
// pixel of each block), and what is wrong with the rest.
struct Look {
  std::vector<Rgb> picture;
  int blurredBlocks = 0;  // blocks not of one colour
  int litBarPixels = 0;   // pixels outside the picture that are not black
};

Look LookAt(const Image& image, const Placement& at) {
  Look look;
  look.picture.reserve(kPictureWidthPx * kPictureHeightPx);
  for (int y = 0; y < kPictureHeightPx; ++y) {
    for (int x = 0; x < kPictureWidthPx; ++x) {
      const int left = at.left + x * at.factor;
      const int top = at.top + y * at.factor;
      const Rgb& colour = image.At(left, top);
      look.picture.push_back(colour);
      bool uniform = true;
      for (int dy = 0; dy < at.factor && uniform; ++dy) {
        for (int dx = 0; dx < at.factor && uniform; ++dx) {
          uniform = image.At(left + dx, top + dy) == colour;
        }
      }
      look.blurredBlocks += uniform ? 0 : 1;
    }
  }
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      const bool inPicture = x >= at.left && y >= at.top &&
                             x < at.left + kPictureWidthPx * at.factor &&
                             y < at.top + kPictureHeightPx * at.factor;
      look.litBarPixels += !inPicture && image.At(x, y) != kBlack ? 1 : 0;
    }
  }
  return look;
}

int CountNear(const std::vector<Rgb>& picture, int x0, int y0, int x1, int y1, Rgb colour,
              int tolerance) {
  int count = 0;
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) {
      const Rgb& p = picture[y * kPictureWidthPx + x];
      count += std::abs(p.r - colour.r) <= tolerance && std::abs(p.g - colour.g) <= tolerance &&
               std::abs(p.b - colour.b) <= tolerance;
    }
  }
  return count;
}

// A region of the game screen that some text in one colour covers, at
// least in part.
struct Region {
  const char* what;
  int x0, y0, x1, y1;
  int least;  // pixels of the colour that show the text is there
  Rgb colour = kWhite;
  int tolerance = 8;
};

// The star is white until a catch changes its blue, which a symbol falling
// onto it in the seconds the test plays does now and then: full red and
// green with any blue.
constexpr Rgb kStarColour{255, 255, 128};
constexpr int kStarTolerance = 128;

const std::vector<Region> kGameScreen{
    {"the star at (320, 448)", 320, 448, 352, 480, 20, kStarColour, kStarTolerance},
    {"the score", 0, 0, 80, 18, 20},
    {"the time", 0, 20, 170, 38, 20},
    {"a bottom mark at (30, 465)", 30, 465, 42, 480, 8},
    {"a left mark at (15, 35)", 15, 35, 27, 53, 8},
    {"a right mark at (620, 3)", 620, 3, 632, 21, 8},
};

void ExpectTheGameScreenAt(BigScreen& screen, const std::string& context) {
  const Placement at = PlacementIn(screen.width(), screen.height());
  const Look look = LookAt(screen.Capture(), at);
  EXPECT_EQ(look.blurredBlocks, 0) << context;
  EXPECT_EQ(look.litBarPixels, 0) << context;
  for (const Region& r : kGameScreen) {
    EXPECT_GE(CountNear(look.picture, r.x0, r.y0, r.x1, r.y1, r.colour, r.tolerance), r.least)
        << r.what << ", " << context;
  }
  // Nothing white in the field between the HUD and the row where a catch's
  // points show: the picture is where it was looked for.
  EXPECT_EQ(CountNear(look.picture, 200, 40, 440, 410, kWhite, 8), 0) << context;
}

// The frames shown over a span of the server's clock, as the other
// real-window tests count them: never more than 60 a second plus a frame's
// lateness at each end, and not far fewer.
void ExpectSixtyFramesPerSecond(BigScreen& screen, const std::string& context) {
  constexpr int kFramesPerSecond = 60;
  constexpr unsigned long kSpanMs = 3000;
  constexpr std::size_t kMostInSpan = kSpanMs * kFramesPerSecond / 1000 + 3;
  constexpr double kLeastPerSecond = kFramesPerSecond * 2 / 3.0;
  const std::size_t from = screen.Presents().size();
  screen.WaitForPresents(static_cast<int>(kSpanMs * kFramesPerSecond / 1000));
  const std::vector<unsigned long> all = screen.Presents();
  const std::vector<unsigned long> times(all.begin() + from, all.end());
  const auto since = [](unsigned long earlier, unsigned long later) {
    return (later - earlier) & 0xFFFFFFFFul;  // the server's clock wraps at 32 bits
  };
  std::size_t most = 0;
  for (std::size_t i = 0, j = 0; i < times.size(); ++i) {
    while (j < times.size() && since(times[i], times[j]) <= kSpanMs) {
      ++j;
    }
    most = std::max(most, j - i);
  }
  EXPECT_LE(most, kMostInSpan) << "frames in " << kSpanMs << " ms, " << context;
  const double seconds = since(times.front(), times.back()) / 1000.0;
  EXPECT_GE((times.size() - 1) / seconds, kLeastPerSecond) << context;
}

struct DrawingPath {
  const char* name;
  std::map<std::string, std::string> env;
};

const DrawingPath kSoftware{"software", {}};
const DrawingPath kOpenGl{"opengl", {{"SDL_RENDER_DRIVER", "opengl"}}};

void PrintTo(const DrawingPath& path, std::ostream* out) {
  *out << path.name;
}

std::string TestNameOf(const DrawingPath& path) {
  return path.name == kOpenGl.name ? "OnOpenGl" : "InSoftware";
}

// The game on a screen of its own.
class GameOnBigScreen : public ::testing::Test {
 protected:
  void SetUp() override { runtime_ = MakePrivateDirectory(); }
  void TearDown() override {
    if (game_) {
      game_->Signal(SIGTERM);
      EXPECT_EQ(game_->WaitFor(kEndLimit), std::optional<int>(0)) << game_->Stderr();
    }
    game_.reset();
    ASSERT_EQ(std::system(("rm -rf '" + runtime_ + "'").c_str()), 0);
  }

  // Starts the game with the given options, waits for its window, and
  // enters the game screen.
  bool StartInTheGame(const DrawingPath& path, const std::vector<std::string>& options = {}) {
    std::map<std::string, std::string> env = path.env;
    env.emplace("DISPLAY", screen_.name());
    env.emplace("SDL_VIDEODRIVER", "x11");
    env.emplace("XDG_RUNTIME_DIR", runtime_);
    std::vector<std::string> argv{MINIGAME_BINARY};
    argv.insert(argv.end(), options.begin(), options.end());
    game_ = std::make_unique<Process>(Launch{argv, env, -1, {}, &scope_});
    if (!screen_.WaitForWindow(game_->pid())) {
      ADD_FAILURE() << "no window; the game said: " << game_->Stderr();
      return false;
    }
    screen_.Focus();
    screen_.Tap(XK_Return);
    return true;
  }

  LockScope scope_;
  BigScreen screen_;
  std::string runtime_;
  std::unique_ptr<Process> game_;
};

class ScaledWindow : public GameOnBigScreen, public ::testing::WithParamInterface<DrawingPath> {};

TEST_P(ScaledWindow, ThePictureTakesTheLargestWholeFactorCentredAtSixtyFramesPerSecond) {
  struct Size {
    int width;
    int height;
  };
  ASSERT_TRUE(StartInTheGame(GetParam()));
  ASSERT_EQ(screen_.width(), kPictureWidthPx);
  ASSERT_EQ(screen_.height(), kPictureHeightPx);
  for (const Size size : {Size{640, 480}, Size{1280, 960}, Size{1920, 1440}, Size{1000, 700},
                          Size{1500, 1000}, Size{2048, 1536}}) {
    const std::string context =
        std::to_string(size.width) + " x " + std::to_string(size.height) + ", " + GetParam().name;
    screen_.Resize(size.width, size.height);
    ExpectTheGameScreenAt(screen_, context);
    ExpectSixtyFramesPerSecond(screen_, context);
  }
}

INSTANTIATE_TEST_SUITE_P(DrawingPaths, ScaledWindow, ::testing::Values(kSoftware, kOpenGl),
                         [](const ::testing::TestParamInfo<DrawingPath>& info) {
                           return TestNameOf(info.param);
                         });

// Full screen with the minimal window manager that answers its requests, as
// a desktop's does, and on a bare X server, as a kiosk or an arcade cabinet
// runs, where the game covers the screen itself.
struct FullScreenSetting {
  DrawingPath path;
  bool windowManager;
};

void PrintTo(const FullScreenSetting& setting, std::ostream* out) {
  *out << setting.path.name << (setting.windowManager ? ", a window manager" : ", none");
}

class FullScreen : public GameOnBigScreen, public ::testing::WithParamInterface<FullScreenSetting> {
 protected:
  void SetUp() override {
    GameOnBigScreen::SetUp();
    if (GetParam().windowManager) {
      screen_.ActAsWindowManager();
    }
  }

  std::string Context(const char* where) const {
    return std::string(where) + ", " + GetParam().path.name +
           (GetParam().windowManager ? ", with a window manager" : ", no window manager");
  }

  // The window fills the screen, the picture at factor 3 (a 2048 x 1536
  // screen), and shows the game screen.
  void ExpectTheScreenFilled() {
    screen_.WaitForSize(kScreenWidthPx, kScreenHeightPx);
    EXPECT_EQ(screen_.Origin(), (std::pair<int, int>{0, 0}));
    EXPECT_EQ(PlacementIn(screen_.width(), screen_.height()).factor, 3);
    EXPECT_EQ(screen_.FullScreenByWindowManager(), GetParam().windowManager)
        << "the window manager that answers is the one to ask";
    ExpectTheGameScreenAt(screen_, Context("full screen"));
  }
};

TEST_P(FullScreen, F11FillsTheScreenAndRestoresTheWindow) {
  ASSERT_TRUE(StartInTheGame(GetParam().path));
  const std::pair<int, int> windowed = screen_.Origin();
  screen_.Press(XK_F11);
  ExpectTheScreenFilled();
  ExpectSixtyFramesPerSecond(screen_, Context("full screen"));

  screen_.Press(XK_F11);
  screen_.WaitForSize(kPictureWidthPx, kPictureHeightPx);
  EXPECT_EQ(screen_.Origin(), windowed);
  ExpectTheGameScreenAt(screen_, Context("back in the window"));
}

// Started with --fullscreen, F11 gives the window the game opens without
// it: the picture's size, in the middle of the screen.
TEST_P(FullScreen, StartedWithTheOptionItFillsTheScreenAndF11GivesTheWindow) {
  ASSERT_TRUE(StartInTheGame(GetParam().path, {"--fullscreen"}));
  ExpectTheScreenFilled();

  screen_.Press(XK_F11);
  screen_.WaitForSize(kPictureWidthPx, kPictureHeightPx);
  EXPECT_EQ(screen_.Origin(), (std::pair<int, int>{(kScreenWidthPx - kPictureWidthPx) / 2,
                                                   (kScreenHeightPx - kPictureHeightPx) / 2}));
  ExpectTheGameScreenAt(screen_, Context("back in the window"));
}

// The screen changes size under the game in full screen, smaller and then
// larger again: the window takes each new size, the picture whole on it,
// placed by the largest whole factor that fits (2, 1, then 3 again),
// centred; F11 then gives the window back as it was.
TEST_P(FullScreen, FollowsTheScreenAsItShrinksAndGrowsAndF11StillRestoresTheWindow) {
  struct Size {
    int width;
    int height;
    int factor;
  };
  ASSERT_TRUE(StartInTheGame(GetParam().path));
  const std::pair<int, int> windowed = screen_.Origin();
  screen_.Press(XK_F11);
  ExpectTheScreenFilled();
  for (const Size size :
       {Size{1400, 1050, 2}, Size{800, 600, 1}, Size{kScreenWidthPx, kScreenHeightPx, 3}}) {
    const std::string where =
        "the screen changed to " + std::to_string(size.width) + " x " + std::to_string(size.height);
    screen_.ChangeScreenTo(size.width, size.height);
    screen_.WaitForSize(size.width, size.height);
    EXPECT_EQ(screen_.Origin(), (std::pair<int, int>{0, 0})) << Context(where.c_str());
    EXPECT_EQ(PlacementIn(screen_.width(), screen_.height()).factor, size.factor);
    ExpectTheGameScreenAt(screen_, Context(where.c_str()));
  }

  screen_.Press(XK_F11);
  screen_.WaitForSize(kPictureWidthPx, kPictureHeightPx);
  EXPECT_EQ(screen_.Origin(), windowed);
  ExpectTheGameScreenAt(screen_, Context("back in the window"));
}

INSTANTIATE_TEST_SUITE_P(
    DrawingPathsAndWindowManagers, FullScreen,
    ::testing::Values(FullScreenSetting{kSoftware, true}, FullScreenSetting{kOpenGl, true},
                      FullScreenSetting{kSoftware, false}, FullScreenSetting{kOpenGl, false}),
    [](const ::testing::TestParamInfo<FullScreenSetting>& info) {
      return TestNameOf(info.param.path) +
             (info.param.windowManager ? "WithAWindowManager" : "WithoutAWindowManager");
    });

}  // namespace
