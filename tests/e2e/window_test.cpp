// The real program in a real window: what a player sees and does.
// GoogleTest before Xlib, whose macros (None, Bool) would break it.
#include <gtest/gtest.h>
// clang-format off
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>
#include <X11/keysym.h>
// clang-format on
#include <signal.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <stdexcept>

#include "platform/core/replay.h"
#include "regions.h"
#include "x_session.h"

namespace {

using namespace e2e;
using Clock = std::chrono::steady_clock;

// How long a game may take to open its window, and to end once asked to.
constexpr auto kStartLimit = 10s;
constexpr auto kEndLimit = 5s;

// What the game writes on standard error when it cannot go on: one line.
void ExpectOneLineOfItsOwn(const std::string& said) {
  EXPECT_EQ(said.rfind("minigame: ", 0), 0u) << said;
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
}

// One step of a test's loop, named in its failures, a failed X request
// included; false once the test has failed, to stop the loop there.
bool Step(const std::string& context, const std::function<void()>& body) {
  SCOPED_TRACE(context);
  try {
    body();
  } catch (const std::exception& error) {
    ADD_FAILURE() << error.what();
  }
  return !::testing::Test::HasFailure();
}

class RealWindow : public ::testing::Test {
 protected:
  void SetUp() override { runtime_ = MakePrivateDirectory(); }
  void TearDown() override {
    game_.reset();
    ASSERT_EQ(std::system(("rm -rf '" + runtime_ + "'").c_str()), 0);
  }

  // Starts the game once the last one has ended, and waits for its window
  // to show its first frames; the window then has the keyboard.
  Window Start(std::vector<int> closedStreams = {}, const std::vector<std::string>& options = {}) {
    if (game_ && !game_->WaitFor(kEndLimit)) {
      ADD_FAILURE() << "the last game is still running";
      return 0;
    }
    game_ = StartGame(MINIGAME_BINARY, x_, scope_, runtime_, {}, std::move(closedStreams), options);
    const auto window = x_.WaitForWindow("DxLib", game_->pid(), kStartLimit);
    if (!window) {
      ADD_FAILURE() << "no window; the game said: " << game_->Stderr();
      return 0;
    }
    x_.Focus(*window);
    return *window;
  }

  // The window once it shows every region, or once the frames' limit has
  // passed: what a key did is shown in its frame, which comes when it
  // comes, and a screen that stands still shows nothing more.
  // A frame's rectangles reach the server as requests of their own, and a
  // capture may come between them: it looks until the regions show and
  // those that must be gone are gone.
  std::vector<Rgb> LookFor(Window window, const std::vector<Region>& regions,
                           const std::vector<Region>& gone = {}) {
    const auto shows = [&](const std::vector<Rgb>& pixels) {
      return std::all_of(regions.begin(), regions.end(),
                         [&](const Region& r) { return Drawn(pixels, r); }) &&
             std::none_of(gone.begin(), gone.end(), [&](const Region& r) {
               return CountNear(pixels, r.x0, r.y0, r.x1, r.y1, r.colour) > 0;
             });
    };
    return x_.CaptureWhen(window, shows);
  }

  NetworkScope scope_;
  XServer x_;
  std::string runtime_;
  std::unique_ptr<Process> game_;
};

TEST_F(RealWindow, TheMenuShowsItsTextsInTheirColours) {
  const Window window = Start();
  ASSERT_NE(window, 0u);
  const XWindowAttributes attributes = x_.Attributes(window);
  EXPECT_EQ(attributes.width, 640);
  EXPECT_EQ(attributes.height, 480);
  const Region kHint{"the hint", 200, 170, 430, 190, kWhite};
  const auto pixels = LookFor(window, {kTitle, kHint, kCursorOnGame});
  ExpectDrawn(pixels, {kTitle,
                       {"the hint", 200, 170, 430, 190, kWhite},
                       {"ゲーム", 380, 300, 440, 320, kRed},
                       {"チュートリアル", 380, 330, 510, 350, kBlue},
                       kCursorOnGame,
                       {"the credit", 545, 450, 640, 470, kSalmon}});
  ExpectNotDrawn(pixels, kCursorOnTutorial);
  EXPECT_EQ(CountNear(pixels, 0, 0, 640, 110, kWhite, 0), 0);  // black above the title
}

// --language=en, as the desktop entry's action starts it, or a locale
// whose language is English, as a desktop's: the entries are English,
// "Tutorial" half as wide as "チュートリアル". A Japanese locale, C, one
// with no translation and --language=ja over an English locale give the
// game's own.
TEST_F(RealWindow, TheMenuIsInTheLanguageChosenOrTheLocales) {
  struct Case {
    const char* name;
    std::map<std::string, std::string> env;
    std::vector<std::string> options;
    bool english;
  };
  const std::vector<Case> cases{
      {"--language=en", {}, {"--language=en"}, true},
      {"LANG=en_US.UTF-8", {{"LANG", "en_US.UTF-8"}}, {}, true},
      {"LANGUAGE=fr:en", {{"LANGUAGE", "fr:en"}, {"LANG", "fr_FR.UTF-8"}}, {}, true},
      {"LANG=ja_JP.UTF-8", {{"LANG", "ja_JP.UTF-8"}}, {}, false},
      {"LANG=C, LANGUAGE=en", {{"LANG", "C"}, {"LANGUAGE", "en"}}, {}, false},
      {"LANG=fr_FR.UTF-8", {{"LANG", "fr_FR.UTF-8"}}, {}, false},
      {"LANG=en_US.UTF-8 --language=ja", {{"LANG", "en_US.UTF-8"}}, {"--language=ja"}, false},
  };
  const Region kTutorial{"Tutorial", 380, 330, 452, 350, kBlue};
  const Region kPastTutorial{"where チュートリアル goes on", 460, 330, 510, 350, kBlue};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    game_ = StartGame(MINIGAME_BINARY, x_, scope_, runtime_, c.env, {}, c.options);
    const auto window = x_.WaitForWindow("DxLib", game_->pid(), kStartLimit);
    ASSERT_TRUE(window.has_value()) << game_->Stderr();
    const auto pixels = c.english ? LookFor(*window, {kTitle, kTutorial}, {kPastTutorial})
                                  : LookFor(*window, {kTitle, kPastTutorial});
    if (c.english) {
      ExpectDrawn(pixels, {kTitle, kTutorial, kCursorOnGame});
      ExpectNotDrawn(pixels, kPastTutorial);
    } else {
      ExpectDrawn(pixels, {kTitle, kPastTutorial, kCursorOnGame});
    }
    EXPECT_EQ(game_->End(kEndLimit), std::optional<int>(0)) << game_->Stderr();
  }
}

TEST_F(RealWindow, DownMovesTheCursorAndEnterOpensTheTutorialUntilEsc) {
  const Window window = Start();
  ASSERT_NE(window, 0u);
  // The menu and the tutorial stand still: a key's change is the one frame
  // they show.
  x_.Tap(window, XK_Down, 1);
  auto pixels = LookFor(window, {kCursorOnTutorial}, {kCursorOnGame});
  ExpectDrawn(pixels, {kCursorOnTutorial});
  ExpectNotDrawn(pixels, kCursorOnGame);

  x_.Tap(window, XK_Return, 1);
  const std::vector<Region> tutorial{{"the heading ＊遊び方＊", 0, 40, 90, 58, kMagenta},
                                     {"the Esc line", 0, 0, 330, 18, kWhite},
                                     {"●", 0, 80, 17, 97, kRed},
                                     {"■", 0, 100, 17, 117, kGreen}};
  pixels = LookFor(window, tutorial, {kTitle});
  ExpectDrawn(pixels, tutorial);
  ExpectNotDrawn(pixels, kTitle);

  x_.Tap(window, XK_Escape, 1);
  pixels = LookFor(window, {kTitle, kCursorOnTutorial});
  ExpectDrawn(pixels, {kTitle, kCursorOnTutorial});
}

// A game waiting for events (a still screen, an inactive window) wakes by
// itself once a second, when its wait for the X connection ends, to look for
// a pad plugged in, and goes to sleep again in the next wait; a wake-up may
// also wait for something once more on the way (an answer of the X server).
// A game that drew frames all the time would sleep 60 times a second, one
// whose wait ended every 100 ms (as it does while a pad is open) 10 times.
constexpr auto kWakeUpInterval = 1000ms;
constexpr long kMostSleepsPerWakeUp = 2;

long MostSleepsOver(std::chrono::milliseconds span) {
  return (span / kWakeUpInterval + 1) * kMostSleepsPerWakeUp;
}

// The X server's time now (milliseconds), read through a connection of its
// own as the time of a property changed on a window of its own.
class ServerClock {
 public:
  explicit ServerClock(const std::string& displayName)
      : display_(XOpenDisplay(displayName.c_str())) {
    if (display_ == nullptr) {
      throw std::runtime_error("cannot connect to " + displayName);
    }
    window_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 1, 1, 0, 0, 0);
    XSelectInput(display_, window_, PropertyChangeMask);
    atom_ = XInternAtom(display_, "MINIGAME_TEST_TIME", False);
  }
  ~ServerClock() { XCloseDisplay(display_); }
  ServerClock(const ServerClock&) = delete;
  ServerClock& operator=(const ServerClock&) = delete;

  unsigned long Now() {
    XChangeProperty(display_, window_, atom_, XA_STRING, 8, PropModeReplace, nullptr, 0);
    XEvent event;
    XWindowEvent(display_, window_, PropertyChangeMask, &event);
    return event.xproperty.time;
  }

 private:
  Display* display_;
  Window window_ = 0;
  Atom atom_ = 0;
};

// The server's clock is 32 bits of milliseconds, and wraps.
unsigned long MsBetween(unsigned long earlier, unsigned long later) {
  return (later - earlier) & 0xFFFFFFFFul;
}

// Waits until the game's main thread goes to sleep anew, and returns the
// server's time from before that sleep began: a wait that nothing ends
// lasts kWakeUpInterval from then at the least. Throws if it does not
// within the limit.
unsigned long ServerTimeBeforeASleep(Process& game, ServerClock& clock,
                                     std::chrono::milliseconds limit) {
  const auto end = Clock::now() + limit;
  unsigned long before = clock.Now();
  std::optional<ThreadLook> last = game.MainThread();
  while (last && Clock::now() < end) {
    const unsigned long now = clock.Now();
    const std::optional<ThreadLook> look = game.MainThread();
    if (look && look->asleep && look->sleeps != last->sleeps) {
      return before;  // the sleeps were counted after the time was read
    }
    before = now;
    last = look;
  }
  throw std::runtime_error("the game did not go to sleep again");
}

// A screen that waits for a key sleeps while it waits, waking once a second
// to look for a pad, and shows nothing; a key ends the wait, its change the
// first frame shown after it, before the wait would have ended by itself. A
// later launch of the game wakes it too, and brings its window to the
// front.
TEST_F(RealWindow, AStillScreenSleepsUntilAKeyWakesItAndShowsTheKeyAtOnce) {
  constexpr auto kWatched = 4s;
  const Window window = Start();
  ASSERT_NE(window, 0u);
  ServerClock clock(x_.name());
  const std::vector<Region> tutorial{{"the heading ＊遊び方＊", 0, 40, 90, 58, kMagenta}};
  struct Case {
    const char* name;
    unsigned long key;  // pressed while the screen sleeps
    std::vector<Region> then;
    std::vector<Region> gone;
  };
  const std::vector<Case> cases{
      {"the menu, Down", XK_Down, {kCursorOnTutorial}, {kCursorOnGame}},
      {"the menu, Up", XK_Up, {kCursorOnGame}, {kCursorOnTutorial}},
      {"the menu, Down again", XK_Down, {kCursorOnTutorial}, {kCursorOnGame}},
      {"the menu, Enter on the tutorial", XK_Return, tutorial, {kTitle}},
      {"the tutorial page, Esc", XK_Escape, {kTitle, kCursorOnTutorial}, tutorial},
  };
  for (const Case& c : cases) {
    Step(c.name, [&] {
      ASSERT_TRUE(game_->WaitUntilAsleep(kEndLimit)) << "the still screen did not fall asleep";
      const std::size_t shown = x_.Presents(window).size();
      const ThreadWatch watch = game_->WatchMainThread(kWatched);
      EXPECT_TRUE(watch.SleptBetweenWakeUps(MostSleepsOver(kWatched))) << watch.Summary();
      EXPECT_EQ(x_.Presents(window).size(), shown) << "frames were shown";

      const unsigned long asleepFrom = ServerTimeBeforeASleep(*game_, clock, kEndLimit);
      x_.Tap(window, c.key, 1);
      const auto pixels = LookFor(window, c.then, c.gone);
      ExpectDrawn(pixels, c.then);
      for (const Region& r : c.gone) {
        ExpectNotDrawn(pixels, r);
      }
      // The frames that showed the change, the first after the key among
      // them, all came before the wait would have ended by itself.
      const unsigned long lastShown = x_.Presents(window).back();
      EXPECT_LT(MsBetween(asleepFrom, lastShown),
                static_cast<unsigned long>(kWakeUpInterval.count()))
          << "the key's change came when the wait would have ended by itself";
    });
  }
  Step("the menu covered, the game launched again", [&] {
    const Window cover = x_.CreateWindowOver(window);
    ASSERT_TRUE(x_.ViewableWithin(cover)) << "the other window never showed";
    ASSERT_TRUE(StackedAbove(x_.display(), cover, window));
    ASSERT_TRUE(game_->WaitUntilAsleep(kEndLimit)) << "the covered menu did not fall asleep";
    const ThreadWatch watch = game_->WatchMainThread(kWatched);
    EXPECT_TRUE(watch.SleptBetweenWakeUps(MostSleepsOver(kWatched))) << watch.Summary();
    auto later = StartGame(MINIGAME_BINARY, x_, scope_, runtime_);
    EXPECT_EQ(later->WaitFor(kEndLimit), std::optional<int>(0)) << later->Stderr();
    EXPECT_TRUE(WaitUntil([&] { return StackedAbove(x_.display(), window, cover); }, kEndLimit))
        << "the window stayed under the cover";
  });
  EXPECT_TRUE(game_->Running());
}

// SDL's OpenGL renderer: under Xvfb, Mesa's software one.
const std::map<std::string, std::string> kOnOpenGl{{"SDL_RENDER_DRIVER", "opengl"}};

// Whether the frame shown after a key covers the whole window, as a
// connection of the test's own sees it damaged: the OpenGL path presents
// the renderer's whole picture every time, while the link and SDL's
// surface send only what a frame changed, which on a still screen is the
// key's change alone.
bool KeysFrameCoversTheWindow(XServer& x, Window window, unsigned long keysym) {
  const std::unique_ptr<Display, decltype(&XCloseDisplay)> display(  // the damage goes with it
      XOpenDisplay(x.name().c_str()), XCloseDisplay);
  int eventBase = 0;
  int errorBase = 0;
  if (!display || !XDamageQueryExtension(display.get(), &eventBase, &errorBase)) {
    throw std::runtime_error("cannot watch the damage on " + x.name());
  }
  XDamageCreate(display.get(), window, XDamageReportRawRectangles);
  // The server reports the whole window as damaged when the damage is
  // made, before any frame: that report is dropped.
  XSync(display.get(), True);
  x.Tap(window, keysym, 1);
  // The server sent this connection the frame's rectangles when it sent
  // them to x's.
  XSync(display.get(), False);
  const XWindowAttributes attributes = x.Attributes(window);
  bool whole = false;
  while (XPending(display.get()) > 0) {
    XEvent event;
    XNextEvent(display.get(), &event);
    if (event.type == eventBase + XDamageNotify) {
      const XRectangle& area = reinterpret_cast<const XDamageNotifyEvent&>(event).area;
      whole = whole || (area.x == 0 && area.y == 0 && area.width == attributes.width &&
                        area.height == attributes.height);
    }
  }
  return whole;
}

// Waits until the game's main thread, asleep, wakes, and returns the
// server's time from before it woke: every wait after that wake-up began
// later, so one that nothing ends is over kWakeUpInterval after this time
// at the earliest, whatever the wake-up did before it waited again. Throws
// if it does not wake within the limit.
unsigned long ServerTimeBeforeAWakeUp(Process& game, ServerClock& clock,
                                      std::chrono::milliseconds limit) {
  const auto end = Clock::now() + limit;
  std::optional<ThreadLook> sleep;  // the last look that found it asleep
  unsigned long beforeThatLook = 0;
  while (Clock::now() < end) {
    const unsigned long before = clock.Now();
    const std::optional<ThreadLook> look = game.MainThread();
    if (!look) {
      break;
    }
    if (sleep && (!look->asleep || look->sleeps != sleep->sleeps)) {
      return beforeThatLook;
    }
    if (look->asleep) {
      sleep = look;
      beforeThatLook = before;
    }
  }
  throw std::runtime_error("the game did not wake");
}

// On the OpenGL path too, a still menu presents nothing and sleeps, and a
// later launch wakes its sleep and is answered at once: the window comes back on top of the one
// covering it, or back from being minimised, before the wait would have ended by itself. The launch
// itself ends as soon as its connection waits on the lock, answered or not: the window is the
// answer.
TEST_F(RealWindow, ALaterLaunchWakesTheSleepingMenuAndBringsItBackAtOnceOnOpenGl) {
  game_ = StartGame(MINIGAME_BINARY, x_, scope_, runtime_, kOnOpenGl);
  const auto found = x_.WaitForWindow("DxLib", game_->pid(), kStartLimit);
  ASSERT_TRUE(found.has_value()) << game_->Stderr();
  const Window window = *found;
  x_.Focus(window);
  ASSERT_TRUE(game_->WaitUntilAsleep(kEndLimit)) << "the still menu did not fall asleep";
  ASSERT_TRUE(KeysFrameCoversTheWindow(x_, window, XK_Down))
      << "the game sent only what changed: it is not on the OpenGL path";
  // Standing still, it presents nothing, and sleeps as the link's does.
  ASSERT_TRUE(game_->WaitUntilAsleep(kEndLimit)) << "the still menu did not fall asleep";
  const std::size_t shown = x_.Presents(window).size();
  constexpr auto kWatched = 4s;
  const ThreadWatch watch = game_->WatchMainThread(kWatched);
  EXPECT_TRUE(watch.SleptBetweenWakeUps(MostSleepsOver(kWatched))) << watch.Summary();
  EXPECT_EQ(x_.Presents(window).size(), shown) << "frames were presented";
  ServerClock clock(x_.name());
  enum class Away { Covered, Minimised };
  for (const Away away : {Away::Covered, Away::Minimised}) {
    Step(away == Away::Covered ? "the menu covered" : "the menu minimised", [&] {
      Window cover = 0;
      if (away == Away::Covered) {
        cover = x_.CreateWindowOver(window);
        ASSERT_TRUE(x_.ViewableWithin(cover)) << "the other window never showed";
        ASSERT_TRUE(StackedAbove(x_.display(), cover, window));
      } else {
        x_.Unmap(window);
      }
      const auto back = [&] {
        return away == Away::Covered ? StackedAbove(x_.display(), window, cover)
                                     : x_.Attributes(window).map_state == IsViewable;
      };
      ASSERT_TRUE(game_->WaitUntilAsleep(kEndLimit)) << "the menu did not fall asleep";
      const unsigned long wokeAfter = ServerTimeBeforeAWakeUp(*game_, clock, kEndLimit);
      // The launch comes a quarter of a second into the wait after that
      // wake-up, past the looks at the lock the wake-up took on its way.
      ASSERT_TRUE(game_->WaitUntilAsleep(kEndLimit)) << "the menu did not fall asleep again";
      const unsigned long launched = clock.Now();
      auto later = StartGame(MINIGAME_BINARY, x_, scope_, runtime_, kOnOpenGl);
      ASSERT_TRUE(WaitUntil(back, kEndLimit)) << "the window did not come back";
      const unsigned long answered = clock.Now();
      EXPECT_EQ(later->WaitFor(kEndLimit), std::optional<int>(0)) << later->Stderr();
      std::printf("%s: back %lu ms after the launch, %lu ms after the wake-up before it\n",
                  away == Away::Covered ? "covered" : "minimised", MsBetween(launched, answered),
                  MsBetween(wokeAfter, answered));
      EXPECT_LT(MsBetween(wokeAfter, answered), static_cast<unsigned long>(kWakeUpInterval.count()))
          << "the launch was answered when the wait would have ended by itself";
    });
  }
  EXPECT_TRUE(game_->Running()) << game_->Stderr();
}

// Symbol pixels of the three kinds' colours in the field between the HUD
// and the star's row.
struct Symbol {
  Rgb colour;
  int top;
};

constexpr int kFieldTop = 40;
constexpr int kFieldBottom = 440;

// The topmost row of a symbol's pixels in the field (kFieldTop for one that
// reaches above it).
std::optional<Symbol> FindSymbol(const std::vector<Rgb>& pixels) {
  for (Rgb colour : {kRed, kGreen, kBlue}) {
    for (int y = kFieldTop; y < kFieldBottom; ++y) {
      if (CountNear(pixels, 32, y, 608, y + 1, colour, 8) > 0) {
        return Symbol{colour, y};
      }
    }
  }
  return std::nullopt;
}

TEST_F(RealWindow, TheGameShowsTheStarTheHudTheBorderAndFallingSymbols) {
  const Window window = Start();
  ASSERT_NE(window, 0u);
  x_.Tap(window, XK_Return, 1);
  const std::vector<Region> game{{"the white star at (320, 448)", 320, 448, 352, 480, kWhite},
                                 {"the score", 0, 0, 80, 18, kWhite},
                                 {"the time", 0, 20, 170, 38, kWhite},
                                 {"a bottom mark at (30, 465)", 30, 465, 42, 480, kWhite, 8},
                                 {"a left mark at (15, 35)", 15, 35, 27, 53, kWhite, 8},
                                 {"a right mark at (620, 3)", 620, 3, 632, 21, kWhite, 8}};
  auto pixels = LookFor(window, game);
  ExpectDrawn(pixels, game);
  ExpectNotDrawn(pixels, kTitle);

  // Each kind's first fall is hidden, so a symbol shows by the fifth fall at
  // the latest, about eight seconds in. One wholly below the HUD and high
  // enough to fall on for a few frames (5 pixels each) before it lands will
  // do.
  constexpr int kHighestTop = 300;
  constexpr int kFramesBetween = 4;
  const auto fallingFreely = [&](const std::optional<Symbol>& symbol) {
    return symbol && symbol->top > kFieldTop && symbol->top <= kHighestTop;
  };
  std::optional<Symbol> first;
  const auto end = Clock::now() + 25s;
  while (!fallingFreely(first) && Clock::now() < end) {
    x_.WaitForPresents(window, 1);
    first = FindSymbol(x_.Capture(window));
  }
  ASSERT_TRUE(fallingFreely(first)) << "no symbol fell";
  x_.WaitForPresents(window, kFramesBetween);
  const auto later = FindSymbol(x_.Capture(window));
  ASSERT_TRUE(later.has_value());
  EXPECT_GE(later->top, first->top + kFramesBetween * 5);
}

TEST_F(RealWindow, ClosingTheWindowOrSigtermEndsWithStatusZeroActiveOrNot) {
  enum class Away { No, Focus, Minimised };
  struct Case {
    const char* name;
    bool inGame;
    Away away;
    bool signal;
    int runs;  // in a row, each with a new game: a close once went missing now and then
  };
  const std::vector<Case> cases{
      {"closed on the menu", false, Away::No, false, 1},
      {"closed while the game screen draws", true, Away::No, false, 1},
      {"closed in the game, another window focused", true, Away::Focus, false, 30},
      {"closed on the menu, minimised", false, Away::Minimised, false, 30},
      {"SIGTERM on the menu", false, Away::No, true, 1},
      {"SIGTERM in the game", true, Away::No, true, 1},
      {"SIGTERM, another window focused", true, Away::Focus, true, 1},
      {"SIGTERM, minimised", true, Away::Minimised, true, 1},
  };
  const Window other = x_.CreateOtherWindow();
  for (const Case& c : cases) {
    for (int run = 1; run <= c.runs; ++run) {
      const bool ok = Step(std::string(c.name) + ", run " + std::to_string(run), [&] {
        const Window window = Start();
        ASSERT_NE(window, 0u);
        if (c.inGame) {
          x_.Tap(window, XK_Return, 1);
        }
        if (c.away == Away::Focus) {
          x_.Focus(other);
        } else if (c.away == Away::Minimised) {
          x_.Unmap(window);
        }
        // An inactive game and a still menu wait for events: the stop must
        // wake them.
        if (c.away != Away::No || !c.inGame) {
          ASSERT_TRUE(game_->WaitUntilAsleep(kEndLimit)) << "the game did not wait";
        }
        if (c.signal) {
          game_->Signal(SIGTERM);
        } else {
          x_.RequestClose(window);
        }
        const auto status = game_->WaitFor(kEndLimit);
        ASSERT_EQ(status, std::optional<int>(0)) << game_->Stderr();
      });
      if (!ok) {
        return;
      }
    }
  }
}

TEST_F(RealWindow, ASecondInstanceEndsAtOnceUntilTheFirstIsKilled) {
  ASSERT_NE(Start(), 0u);
  auto second = StartGame(MINIGAME_BINARY, x_, scope_, runtime_);
  EXPECT_EQ(second->WaitFor(kEndLimit), std::optional<int>(0)) << second->Stderr();
  EXPECT_EQ(x_.WindowsTitled("DxLib").size(), 1u);

  game_->Signal(SIGKILL);
  game_->WaitFor(kEndLimit);
  auto third = StartGame(MINIGAME_BINARY, x_, scope_, runtime_);
  EXPECT_TRUE(x_.WaitForWindow("DxLib", third->pid(), kStartLimit).has_value()) << third->Stderr();
  EXPECT_TRUE(third->Running());
}

TEST_F(RealWindow, AnInactiveWindowStandsStillAndGoesOnWhenActiveAgain) {
  const Window window = Start();
  ASSERT_NE(window, 0u);
  x_.Tap(window, XK_Return, 1);  // the game, whose time text changes every frame
  struct Case {
    const char* name;
    std::function<void()> away;
    std::function<void()> back;
    bool mapped;  // while away; an unmapped window has no pixels to compare
  };
  const Window other = x_.CreateOtherWindow();
  const std::vector<Case> cases{
      {"another window has the focus", [&] { x_.Focus(other); }, [&] { x_.Focus(window); }, true},
      {"minimised", [&] { x_.Unmap(window); },
       [&] {
         x_.Map(window);
         x_.Focus(window);
       },
       false},
  };
  constexpr auto kWatched = 2s;
  for (const Case& c : cases) {
    Step(c.name, [&] {
      c.away();
      // The frame under way when the window went inactive may still be
      // shown; then the game waits.
      ASSERT_TRUE(game_->WaitUntilAsleep(kEndLimit)) << "the game did not fall asleep";
      const std::size_t shown = x_.Presents(window).size();
      const auto before = c.mapped ? x_.Capture(window) : std::vector<Rgb>{};
      const ThreadWatch watch = game_->WatchMainThread(kWatched);
      EXPECT_TRUE(watch.SleptBetweenWakeUps(MostSleepsOver(kWatched))) << watch.Summary();
      EXPECT_EQ(x_.Presents(window).size(), shown) << "frames were shown";
      if (c.mapped) {
        EXPECT_TRUE(before == x_.Capture(window)) << "the game went on";
      }

      c.back();
      x_.WaitForPresents(window, 2);
      const auto resumed = x_.Capture(window);
      x_.WaitForPresents(window, 2);
      EXPECT_FALSE(resumed == x_.Capture(window)) << "the game did not go on";
    });
  }
  EXPECT_TRUE(game_->Running());
}

// The X server keeps nothing of what another window covered (no backing
// store, no compositor): uncovered, the window shows what was under the
// other one until the game sends its whole picture again. It must, though
// its picture stands still on the menu and the game sleeps, and even while
// another window has the focus.
TEST_F(RealWindow, UncoveredTheWindowShowsItsWholePictureAgainActiveOrNot) {
  const Window window = Start();
  ASSERT_NE(window, 0u);
  const std::vector<Rgb> menu = LookFor(window, {kTitle, kCursorOnGame});
  ExpectDrawn(menu, {kTitle, kCursorOnGame});
  for (const bool active : {true, false}) {
    Step(active ? "active" : "another window focused", [&] {
      const Window cover = x_.CreateWindowOver(window);
      ASSERT_TRUE(x_.ViewableWithin(cover)) << "the other window never showed";
      if (!active) {
        x_.Focus(cover);
      }
      // Active or not, the game sleeps until the uncover wakes it.
      ASSERT_TRUE(game_->WaitUntilAsleep(kEndLimit)) << "the game did not fall asleep";
      x_.Unmap(cover);
      EXPECT_TRUE(x_.CaptureWhen(window, [&](const auto& pixels) { return pixels == menu; }) ==
                  menu)
          << "the picture did not come back whole";
      x_.Focus(window);
    });
  }
  EXPECT_TRUE(game_->Running());
}

// The X connection lost in the middle of the game: no teardown may touch the
// display then (that crashed or hung the game inside the OpenGL driver now
// and then), so the game says so in one line and ends with status 1. Many
// tries, at different moments of a frame, show it holds.
TEST_F(RealWindow, WhenTheDisplayDiesTheGameEndsWithoutHangingOrCrashing) {
  constexpr int kTries = 36;
  constexpr int kFrameSpread = 5;
  for (int attempt = 1; attempt <= kTries; ++attempt) {
    // Both drawing paths: the OpenGL driver's teardown was the one that
    // crashed.
    const bool openGl = attempt % 2 == 0;
    const std::map<std::string, std::string> env =
        openGl ? std::map<std::string, std::string>{{"SDL_RENDER_DRIVER", "opengl"}}
               : std::map<std::string, std::string>{};
    const std::string context =
        "try " + std::to_string(attempt) + (openGl ? ", on OpenGL" : ", in software");
    const bool ok = Step(context, [&] {
      XServer x;
      auto game = StartGame(MINIGAME_BINARY, x, scope_, runtime_, env);
      const auto window = x.WaitForWindow("DxLib", game->pid(), kStartLimit);
      ASSERT_TRUE(window.has_value()) << game->Stderr();
      x.Focus(*window);
      x.Tap(*window, XK_Return, 1);
      x.WaitForPresents(*window, attempt % kFrameSpread);
      x.Kill();
      const std::optional<int> status = game->WaitFor(10s);
      ASSERT_TRUE(status.has_value()) << "the game hangs";
      EXPECT_EQ(*status, 1) << game->Stderr();
      ExpectOneLineOfItsOwn(game->Stderr());
    });
    if (!ok) {
      return;
    }
  }
}

// Started as `minigame >&- 2>&-`, the first descriptors the game opens would
// become its standard streams, and whatever goes to standard error would go
// into the X connection or the lock: OpenGL's driver, asked for its debug
// lines, writes a dozen at start-up. The game must run and end as usual.
TEST_F(RealWindow, WithItsStandardStreamsClosedTheGameRunsAndEndsAsUsual) {
  const std::map<std::string, std::string> chatty{{"SDL_RENDER_DRIVER", "opengl"},
                                                  {"LIBGL_DEBUG", "verbose"}};
  struct Case {
    const char* name;
    std::vector<int> closed;
    std::map<std::string, std::string> env;
    bool displayDies;
    int status;
  };
  const std::vector<Case> cases{
      {"standard output and error closed, window closed", {1, 2}, chatty, false, 0},
      {"every standard stream closed, window closed", {0, 1, 2}, chatty, false, 0},
      {"standard output and error closed, the display dies", {1, 2}, chatty, true, 1},
  };
  for (const Case& c : cases) {
    Step(c.name, [&] {
      XServer x;
      auto game = StartGame(MINIGAME_BINARY, x, scope_, runtime_, c.env, c.closed);
      const auto window = x.WaitForWindow("DxLib", game->pid(), kStartLimit);
      const auto status = game->WaitFor(0ms);
      ASSERT_TRUE(window.has_value()) << "the game opened no window; its status: "
                                      << (status ? std::to_string(*status) : "running");
      ExpectDrawn(x.Capture(*window), {kTitle});
      if (c.displayDies) {
        x.Kill();
      } else {
        x.RequestClose(*window);
      }
      EXPECT_EQ(game->WaitFor(10s), std::optional<int>(c.status));
    });
  }
}

// From start to the end of the loop, valgrind finds no leak and no memory error of
// the game's own (valgrind.supp lists the system's libraries' findings).
TEST_F(RealWindow, LeaksNothingAndTouchesNoBadMemoryFromStartToClose) {
#if defined(MINIGAME_SANITIZED)
  GTEST_SKIP() << "valgrind does not run a program built with AddressSanitizer";
#else
  // Everything is slow under valgrind.
  constexpr auto kSlowLimit = 90s;
  game_ = std::make_unique<Process>(
      Launch{{"valgrind", "--error-exitcode=3", "--leak-check=full", "--show-leak-kinds=definite",
              "--errors-for-leak-kinds=definite", "--keep-debuginfo=yes",
              "--suppressions=" VALGRIND_SUPPRESSIONS, MINIGAME_BINARY},
             {{"DISPLAY", x_.name()}, {"SDL_VIDEODRIVER", "x11"}, {"XDG_RUNTIME_DIR", runtime_}},
             -1,
             {},
             &scope_});
  const auto window = x_.WaitForWindow("DxLib", game_->pid(), kSlowLimit);
  ASSERT_TRUE(window.has_value()) << game_->Stderr();
  // The first frames take seconds: wait for the menu. (The game screen's
  // first frame makes the OpenGL driver compile new shaders, which takes
  // minutes under valgrind, so the run stays on the menu.)
  const auto end = Clock::now() + kSlowLimit;
  while (Clock::now() < end && !Drawn(x_.Capture(*window), kTitle)) {
    x_.WaitForPresents(*window, 1, kSlowLimit);
  }
  x_.Focus(*window);
  x_.Tap(*window, XK_Down, 1, kSlowLimit);
  // SIGTERM ends the loop the way a closed window does (ProcessMessage
  // reports the end, DxLib_End runs); under valgrind a close message sent
  // from here is not seen in time.
  game_->Signal(SIGTERM);
  // Valgrind's leak search over the driver's large heap takes a minute.
  EXPECT_EQ(game_->WaitFor(180s), std::optional<int>(0)) << game_->Stderr();
#endif
}

// Counts the window's presents through the DAMAGE extension (on the game
// screen every frame changes the time text, so every frame is sent), by
// the X server's clock, which stamps each present between its request and
// its completion. Machine load can only make frames late: a frame never
// starts before its deadline, one 1/60 s after the last, and a frame that
// ends two frames' time after its own deadline makes the pacer start its
// schedule afresh rather than catch up. So any span holds at most the
// frames due in it, two more that came late from before it, and one for
// the clock's whole milliseconds: a bound from above, broken by SDL's own
// vsync imitation (62.5/s) and by an unpaced loop, never by load. Load takes
// frames away instead: seven seconds' worth come within a deadline far
// longer than that, and how close to 60 a second they come is bench/run.sh's
// to measure.
TEST_F(RealWindow, RunsAtSixtyFramesPerSecond) {
  constexpr int kFramesPerSecond = 60;
  constexpr int kFramesCounted = 7 * kFramesPerSecond;
  constexpr auto kFramesDeadline = 30s;
  constexpr unsigned long kSpanMs = 3000;
  constexpr std::size_t kMostInSpan = kSpanMs * kFramesPerSecond / 1000 + 3;
  const Window window = Start();
  ASSERT_NE(window, 0u);
  x_.Tap(window, XK_Return, 1);
  const std::size_t from = x_.Presents(window).size();
  x_.WaitForPresents(window, kFramesCounted, kFramesDeadline);
  const std::vector<unsigned long> all = x_.Presents(window);
  const std::vector<unsigned long> times(all.begin() + from, all.end());
  const std::size_t most = MostFramesWithin(times, kSpanMs);
  const double seconds = MsBetween(times.front(), times.back()) / 1000.0;
  std::printf("%zu frames in %.3f s, %.2f per second, at most %zu in %lu ms\n", times.size(),
              seconds, (times.size() - 1) / seconds, most, kSpanMs);
  EXPECT_LE(most, kMostInSpan) << "frames in " << kSpanMs << " ms";
}

TEST_F(RealWindow, WithoutADisplayTheGameSaysWhyAndExitsWithOne) {
  struct Case {
    const char* name;
    std::map<std::string, std::string> env;
    const char* says;
  };
  const std::vector<Case> cases{
      {"no display",
       {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"SDL_VIDEODRIVER", ""}},
       "minigame: cannot open the display"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::map<std::string, std::string> env = c.env;
    env.emplace("DISPLAY", x_.name());
    env.emplace("XDG_RUNTIME_DIR", runtime_);
    Process game(Launch{{MINIGAME_BINARY}, env, -1, {}, &scope_});
    EXPECT_EQ(game.WaitFor(10s), std::optional<int>(1)) << c.name;
    const std::string said = game.Stderr();
    EXPECT_EQ(said.rfind(c.says, 0), 0u) << c.name << ": " << said;
    ExpectOneLineOfItsOwn(said);
    EXPECT_TRUE(x_.WindowsTitled("DxLib").empty()) << c.name;
  }
}

// The scan codes the keys are recorded as.
constexpr int kEnter = 0x1C;
constexpr int kRight = 0xCD;
constexpr int kLeft = 0xCB;

std::string Contents(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// A run recorded through the game's loop and real key events, killed at any
// moment, and played again frame for frame: what the player gets from
// --record and --replay.
TEST_F(RealWindow, ARunKilledMidGameLeavesAReplayThatPlaysFrameForFrameInTheWindow) {
  const std::string file = runtime_ + "/game.replay";
  // Recorded: into the game, a few steps, and killed while it plays.
  Window window = Start({}, {"--record=" + file});
  ASSERT_NE(window, 0u);
  // Frames apart, so that each tap is a change of its own.
  for (const unsigned long key : {XK_Return, XK_Right, XK_Right, XK_Left}) {
    x_.Tap(window, key, 2);
    x_.WaitForPresents(window, 3);
  }
  x_.WaitForPresents(window, 20);
  game_->Signal(SIGKILL);
  ASSERT_EQ(game_->WaitFor(kEndLimit), std::optional<int>(128 + SIGKILL));

  std::string error;
  const std::optional<kit::Replay> replay = kit::ReadReplayFile(file, &error);
  ASSERT_TRUE(replay) << error << "\n" << Contents(file);
  SCOPED_TRACE(Contents(file));
  EXPECT_EQ(replay->language, "ja");
  // Each tap is a press and a release, in the order they came.
  std::vector<int> pressed;
  for (const auto& [frame, keys] : replay->changes) {
    pressed.insert(pressed.end(), keys.begin(), keys.end());
    EXPECT_LE(keys.size(), 1u) << "frame " << frame;
  }
  EXPECT_EQ(pressed, (std::vector<int>{kEnter, kRight, kRight, kLeft}));
  EXPECT_EQ(replay->changes.size(), 8u);
  // The frames after the last change, up to the kill, are there too.
  EXPECT_GT(replay->lastFrame, replay->changes.rbegin()->first + 10);

  // A second recording into the same file is refused, and leaves it be.
  const std::string recorded = Contents(file);
  auto again = StartGame(MINIGAME_BINARY, x_, scope_, runtime_, {}, {}, {"--record=" + file});
  EXPECT_EQ(again->WaitFor(kEndLimit), std::optional<int>(2));
  EXPECT_EQ(again->Stderr(), "minigame: cannot record into " + file +
                                 ": it exists already; a recording never overwrites a file\n");
  EXPECT_EQ(Contents(file), recorded);

  // The last frame, as the headless kit draws it from the same file.
  const std::string expectedDir = MakePrivateDirectory();
  Process snapshot(
      Launch{{MINIGAME_SNAPSHOT, file, expectedDir, "last@" + std::to_string(replay->lastFrame)},
             {{"SDL_VIDEODRIVER", "offscreen"}}});
  ASSERT_EQ(snapshot.WaitFor(60s), std::optional<int>(0)) << snapshot.Stderr();
  const std::vector<Rgb> last = ReadSnapshotBmp(expectedDir + "/last.bmp");
  std::filesystem::remove_all(expectedDir);
  ASSERT_FALSE(last.empty());

  // Replayed in the window: the keys pressed meanwhile do nothing, and the
  // picture comes to stand still on that last frame, asleep.
  window = Start({}, {"--replay=" + file});
  ASSERT_NE(window, 0u);
  for (const unsigned long key : {XK_Left, XK_Escape, XK_Down}) {
    x_.Tap(window, key, 2);
  }
  const auto stood = [&](const std::vector<Rgb>& pixels) { return pixels == last; };
  const auto playing = std::chrono::milliseconds(replay->lastFrame * 1000 / 60);
  EXPECT_EQ(PictureDifference(x_.CaptureWhen(window, stood, playing + kFramesLimit), last), "");
  ASSERT_TRUE(game_->WaitUntilAsleep(kEndLimit));
  const std::size_t shown = x_.Presents(window).size();
  const ThreadWatch watch = game_->WatchMainThread(2s);
  EXPECT_TRUE(watch.SleptBetweenWakeUps(6)) << watch.Summary();
  EXPECT_EQ(x_.Presents(window).size(), shown) << "the picture did not stand still";
  EXPECT_EQ(PictureDifference(x_.Capture(window), last), "");
  // A start that would record while the game runs ends at once, and leaves
  // no empty file that would keep the name from a recording.
  const std::string second = runtime_ + "/second.replay";
  auto later = StartGame(MINIGAME_BINARY, x_, scope_, runtime_, {}, {}, {"--record=" + second});
  EXPECT_EQ(later->WaitFor(kEndLimit), std::optional<int>(0)) << later->Stderr();
  EXPECT_FALSE(std::filesystem::exists(second));
  x_.RequestClose(window);
  EXPECT_EQ(game_->WaitFor(kEndLimit), std::optional<int>(0)) << game_->Stderr();
  EXPECT_EQ(game_->Stderr(), "");
}

}  // namespace
