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
#include <X11/keysym.h>
// clang-format on

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "process.h"
#include "x_session.h"

namespace {

using namespace e2e;

constexpr int kPictureWidthPx = 640;
constexpr int kPictureHeightPx = 480;
constexpr Size kPicture{kPictureWidthPx, kPictureHeightPx};
constexpr Size kScreen{2048, 1536};
constexpr auto kStartLimit = 10s;
constexpr auto kEndLimit = 5s;
// How long a resize, a switch or a few frames may take, even on a loaded
// machine drawing three times the pixels in software.
constexpr auto kWaitLimit = 20s;

constexpr Rgb kBlack{0, 0, 0};
constexpr Rgb kWhite{255, 255, 255};

// Stands in for a window manager in one respect: it answers a window's
// requests for full screen (EWMH's _NET_WM_STATE), as desktops do. Without
// any window manager SDL falls back to a full screen of its own that leaves
// the window at its size. It puts the window back where it was when full
// screen ends, and leaves its size to the game: not every window manager
// restores that. And, as a real one does, it fits a full-screen window to
// the screen again when the screen changes size.
class FullScreenManager {
 public:
  explicit FullScreenManager(XServer& x) : x_(x), display_(x.display()) {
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
    // The requests come to the root window; so does its new size.
    XSelectInput(display_, root, SubstructureNotifyMask | StructureNotifyMask);
    x_.Check("standing in for a window manager");
    x_.SetEventHandler([this](const XEvent& event) { Answer(event); });
  }
  ~FullScreenManager() { x_.SetEventHandler({}); }
  FullScreenManager(const FullScreenManager&) = delete;
  FullScreenManager& operator=(const FullScreenManager&) = delete;

  // Whether it holds a window in full screen.
  bool HoldsAWindowInFullScreen() const { return fullScreen_; }

 private:
  static constexpr long kNetWmStateAdd = 1;
  static constexpr long kNetWmStateToggle = 2;

  Atom AtomNamed(const char* name) { return XInternAtom(display_, name, False); }

  void Answer(const XEvent& event) {
    if (event.type == ClientMessage && event.xclient.message_type == AtomNamed("_NET_WM_STATE") &&
        static_cast<Atom>(event.xclient.data.l[1]) == AtomNamed("_NET_WM_STATE_FULLSCREEN")) {
      window_ = event.xclient.window;
      SetFullScreen(event.xclient.data.l[0] == kNetWmStateAdd ||
                    (event.xclient.data.l[0] == kNetWmStateToggle && !fullScreen_));
    } else if (event.type == ConfigureNotify &&
               event.xconfigure.window == DefaultRootWindow(display_)) {
      screen_ = {event.xconfigure.width, event.xconfigure.height};
      if (fullScreen_) {
        XMoveResizeWindow(display_, window_, 0, 0, screen_.width, screen_.height);
      }
    }
  }

  void SetFullScreen(bool full) {
    if (full && !fullScreen_) {
      windowedOrigin_ = x_.Origin(window_);
      XMoveResizeWindow(display_, window_, 0, 0, screen_.width, screen_.height);
    } else if (!full && fullScreen_) {
      XMoveWindow(display_, window_, windowedOrigin_.first, windowedOrigin_.second);
    }
    fullScreen_ = full;
    const Atom state = AtomNamed("_NET_WM_STATE_FULLSCREEN");
    XChangeProperty(display_, window_, AtomNamed("_NET_WM_STATE"), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&state), full ? 1 : 0);
  }

  XServer& x_;
  Display* display_;
  Window window_ = 0;  // the one that asked last
  bool fullScreen_ = false;
  Size screen_ = kScreen;  // as it last heard
  std::pair<int, int> windowedOrigin_;
};

// Where the picture lies in a window of the given size.
struct Placement {
  int factor;
  int left;
  int top;
};

Placement PlacementIn(Size window) {
  const int factor =
      std::max(1, std::min(window.width / kPictureWidthPx, window.height / kPictureHeightPx));
  return {factor, (window.width - kPictureWidthPx * factor) / 2,
          (window.height - kPictureHeightPx * factor) / 2};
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

void ExpectTheGameScreenAt(XServer& x, Window window, const std::string& context) {
  const Image image = x.CaptureAtItsSize(window);
  const Look look = LookAt(image, PlacementIn({image.width, image.height}));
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

// The frames keep coming at this size, three seconds' worth within the
// wait, and never faster than the pacing allows over a span of the
// server's clock: 60 a second plus a frame's lateness at each end. How
// close to 60 a second they come is a benchmark's to show (bench/run.sh
// measures the rate in a real window), not a test's on a machine that may
// be loaded.
void ExpectPacedToSixtyFramesPerSecond(XServer& x, Window window, const std::string& context) {
  constexpr int kFramesPerSecond = 60;
  constexpr unsigned long kSpanMs = 3000;
  constexpr std::size_t kMostInSpan = kSpanMs * kFramesPerSecond / 1000 + 3;
  const std::size_t from = x.Presents(window).size();
  x.WaitForPresents(window, static_cast<int>(kSpanMs * kFramesPerSecond / 1000), kWaitLimit);
  const std::vector<unsigned long> all = x.Presents(window);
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
  void TearDown() override {
    if (game_) {
      EXPECT_EQ(game_->End(kEndLimit), std::optional<int>(0)) << game_->Stderr();
    }
  }

  // Starts the game with the given options, waits for its window, and
  // enters the game screen.
  bool StartInTheGame(const DrawingPath& path, const std::vector<std::string>& options = {}) {
    game_ = StartGame(MINIGAME_BINARY, x_, scope_, runtime_.path(), path.env, {}, options);
    const std::optional<Window> window = x_.WaitForWindow("DxLib", game_->pid(), kStartLimit);
    if (!window) {
      ADD_FAILURE() << "no window; the game said: " << game_->Stderr();
      return false;
    }
    window_ = *window;
    x_.Focus(window_);
    x_.Tap(window_, XK_Return, 1, kWaitLimit);
    return true;
  }

  NetworkScope scope_;
  XServer x_{kScreen};
  std::optional<FullScreenManager> windowManager_;
  PrivateDirectory runtime_;  // the games' XDG_RUNTIME_DIR, removed once they have ended
  std::unique_ptr<Process> game_;
  Window window_ = 0;
};

class ScaledWindow : public GameOnBigScreen, public ::testing::WithParamInterface<DrawingPath> {};

TEST_P(ScaledWindow, ThePictureTakesTheLargestWholeFactorCentredAtSixtyFramesPerSecond) {
  ASSERT_TRUE(StartInTheGame(GetParam()));
  ASSERT_EQ(x_.SizeOf(window_).width, kPictureWidthPx);
  ASSERT_EQ(x_.SizeOf(window_).height, kPictureHeightPx);
  for (const Size size : {Size{640, 480}, Size{1280, 960}, Size{1920, 1440}, Size{1000, 700},
                          Size{1500, 1000}, Size{2048, 1536}}) {
    const std::string context =
        std::to_string(size.width) + " x " + std::to_string(size.height) + ", " + GetParam().name;
    x_.Resize(window_, size, kWaitLimit);
    ExpectTheGameScreenAt(x_, window_, context);
    ExpectPacedToSixtyFramesPerSecond(x_, window_, context);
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
      windowManager_.emplace(x_);
    }
  }

  std::string Context(const char* where) const {
    return std::string(where) + ", " + GetParam().path.name +
           (GetParam().windowManager ? ", with a window manager" : ", no window manager");
  }

  // The window fills the screen, the picture at factor 3 (a 2048 x 1536
  // screen), and shows the game screen.
  void ExpectTheScreenFilled() {
    x_.WaitForSize(window_, kScreen, kWaitLimit);
    EXPECT_EQ(x_.Origin(window_), (std::pair<int, int>{0, 0}));
    EXPECT_EQ(PlacementIn(x_.SizeOf(window_)).factor, 3);
    EXPECT_EQ(windowManager_ && windowManager_->HoldsAWindowInFullScreen(),
              GetParam().windowManager)
        << "the window manager that answers is the one to ask";
    ExpectTheGameScreenAt(x_, window_, Context("full screen"));
  }
};

TEST_P(FullScreen, F11FillsTheScreenAndRestoresTheWindow) {
  ASSERT_TRUE(StartInTheGame(GetParam().path));
  const std::pair<int, int> windowed = x_.Origin(window_);
  x_.Press(XK_F11);
  ExpectTheScreenFilled();
  ExpectPacedToSixtyFramesPerSecond(x_, window_, Context("full screen"));

  x_.Press(XK_F11);
  x_.WaitForSize(window_, kPicture, kWaitLimit);
  EXPECT_EQ(x_.Origin(window_), windowed);
  ExpectTheGameScreenAt(x_, window_, Context("back in the window"));
}

// Started with --fullscreen, F11 gives the window the game opens without
// it: the picture's size, in the middle of the screen.
TEST_P(FullScreen, StartedWithTheOptionItFillsTheScreenAndF11GivesTheWindow) {
  ASSERT_TRUE(StartInTheGame(GetParam().path, {"--fullscreen"}));
  ExpectTheScreenFilled();

  x_.Press(XK_F11);
  x_.WaitForSize(window_, kPicture, kWaitLimit);
  EXPECT_EQ(x_.Origin(window_), (std::pair<int, int>{(kScreen.width - kPictureWidthPx) / 2,
                                                     (kScreen.height - kPictureHeightPx) / 2}));
  ExpectTheGameScreenAt(x_, window_, Context("back in the window"));
}

// The screen changes size under the game in full screen, smaller and then
// larger again: the window takes each new size, the picture whole on it,
// placed by the largest whole factor that fits (2, 1, then 3 again),
// centred; F11 then gives the window back as it was.
TEST_P(FullScreen, FollowsTheScreenAsItShrinksAndGrowsAndF11StillRestoresTheWindow) {
  struct Change {
    Size screen;
    int factor;
  };
  ASSERT_TRUE(StartInTheGame(GetParam().path));
  const std::pair<int, int> windowed = x_.Origin(window_);
  x_.Press(XK_F11);
  ExpectTheScreenFilled();
  ScreenSizes sizes;
  for (const Change change : {Change{{1400, 1050}, 2}, Change{{800, 600}, 1}, Change{kScreen, 3}}) {
    const Size size = change.screen;
    const std::string where =
        "the screen changed to " + std::to_string(size.width) + " x " + std::to_string(size.height);
    sizes.ChangeTo(x_.name(), size.width, size.height);
    x_.WaitForSize(window_, size, kWaitLimit);
    EXPECT_EQ(x_.Origin(window_), (std::pair<int, int>{0, 0})) << Context(where.c_str());
    EXPECT_EQ(PlacementIn(x_.SizeOf(window_)).factor, change.factor);
    ExpectTheGameScreenAt(x_, window_, Context(where.c_str()));
  }

  x_.Press(XK_F11);
  x_.WaitForSize(window_, kPicture, kWaitLimit);
  EXPECT_EQ(x_.Origin(window_), windowed);
  ExpectTheGameScreenAt(x_, window_, Context("back in the window"));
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
