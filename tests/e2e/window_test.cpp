// The real program in a real window: what a player sees and does.
// GoogleTest before Xlib, whose macros (None, Bool) would break it.
#include <gtest/gtest.h>
// clang-format off
#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>
#include <X11/keysym.h>
// clang-format on
#include <signal.h>

#include <algorithm>
#include <functional>
#include <thread>

#include "x_session.h"

namespace {

using namespace e2e;
using Clock = std::chrono::steady_clock;

constexpr Rgb kWhite{255, 255, 255};
constexpr Rgb kRed{255, 0, 0};
constexpr Rgb kGreen{0, 255, 0};
constexpr Rgb kBlue{0, 0, 255};
constexpr Rgb kYellow{255, 255, 0};
constexpr Rgb kMagenta{255, 0, 255};
constexpr Rgb kSalmon{255, 120, 110};

// A region of the window that some text in one colour covers, at least in
// part: a change of font version moves a glyph's pixels, not its place.
struct Region {
  const char* what;
  int x0, y0, x1, y1;
  Rgb colour;
  int least = 20;  // pixels of the colour that show the text is there
};

void ExpectDrawn(const std::vector<Rgb>& pixels, const std::vector<Region>& regions) {
  for (const Region& r : regions) {
    EXPECT_GE(CountNear(pixels, r.x0, r.y0, r.x1, r.y1, r.colour), r.least) << r.what;
  }
}

void ExpectNotDrawn(const std::vector<Rgb>& pixels, const Region& r) {
  EXPECT_EQ(CountNear(pixels, r.x0, r.y0, r.x1, r.y1, r.colour), 0) << r.what;
}

const Region kCursorOnGame{"⇒ beside ゲーム", 350, 300, 370, 320, kGreen};
const Region kCursorOnTutorial{"⇒ beside チュートリアル", 350, 330, 370, 350, kGreen};
const Region kTitle{"the title", 55, 120, 600, 154, kYellow};

class RealWindow : public ::testing::Test {
 protected:
  void SetUp() override { runtime_ = MakePrivateDirectory(); }
  void TearDown() override {
    game_.reset();
    ASSERT_EQ(std::system(("rm -rf '" + runtime_ + "'").c_str()), 0);
  }

  // Starts the game and waits for its window, which then has the keyboard.
  Window Start() {
    game_ = StartGame(MINIGAME_BINARY, x_, runtime_);
    const auto window = x_.WaitForWindow("DxLib", 10s);
    if (!window) {
      ADD_FAILURE() << "no window; the game said: " << game_->Stderr();
      return 0;
    }
    x_.Focus(*window);
    std::this_thread::sleep_for(100ms);
    return *window;
  }

  std::vector<Rgb> Look(Window window) {
    std::this_thread::sleep_for(150ms);  // a few frames after the last key
    return x_.Capture(window);
  }

  XServer x_;
  std::string runtime_;
  std::unique_ptr<Process> game_;
};

TEST_F(RealWindow, TheMenuShowsItsTextsInTheirColours) {
  const Window window = Start();
  ASSERT_NE(window, 0u);
  XWindowAttributes attributes{};
  XGetWindowAttributes(x_.display(), window, &attributes);
  EXPECT_EQ(attributes.width, 640);
  EXPECT_EQ(attributes.height, 480);
  const auto pixels = Look(window);
  ExpectDrawn(pixels, {kTitle,
                       {"the hint", 200, 170, 430, 190, kWhite},
                       {"ゲーム", 380, 300, 440, 320, kRed},
                       {"チュートリアル", 380, 330, 510, 350, kBlue},
                       kCursorOnGame,
                       {"the credit", 545, 450, 640, 470, kSalmon}});
  ExpectNotDrawn(pixels, kCursorOnTutorial);
  EXPECT_EQ(CountNear(pixels, 0, 0, 640, 110, kWhite, 0), 0);  // black above the title
}

TEST_F(RealWindow, DownMovesTheCursorAndEnterOpensTheTutorialUntilEsc) {
  const Window window = Start();
  ASSERT_NE(window, 0u);
  x_.Tap(XK_Down);
  auto pixels = Look(window);
  ExpectDrawn(pixels, {kCursorOnTutorial});
  ExpectNotDrawn(pixels, kCursorOnGame);

  x_.Tap(XK_Return);
  pixels = Look(window);
  ExpectDrawn(pixels, {{"the heading ＊遊び方＊", 0, 40, 90, 58, kMagenta},
                       {"the Esc line", 0, 0, 330, 18, kWhite},
                       {"●", 0, 80, 17, 97, kRed},
                       {"■", 0, 100, 17, 117, kGreen}});
  ExpectNotDrawn(pixels, kTitle);

  x_.Tap(XK_Escape);
  pixels = Look(window);
  ExpectDrawn(pixels, {kTitle, kCursorOnTutorial});
}

// Symbol pixels of the three kinds' colours in the field between the HUD
// and the star's row.
struct Symbol {
  Rgb colour;
  int top;
};

std::optional<Symbol> FindSymbol(const std::vector<Rgb>& pixels) {
  for (Rgb colour : {kRed, kGreen, kBlue}) {
    for (int y = 40; y < 440; ++y) {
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
  x_.Tap(XK_Return);
  auto pixels = Look(window);
  ExpectDrawn(pixels, {{"the white star at (320, 448)", 320, 448, 352, 480, kWhite},
                       {"the score", 0, 0, 80, 18, kWhite},
                       {"the time", 0, 20, 170, 38, kWhite},
                       {"a bottom mark at (30, 465)", 30, 465, 42, 480, kWhite, 8},
                       {"a left mark at (15, 35)", 15, 35, 27, 53, kWhite, 8},
                       {"a right mark at (620, 3)", 620, 3, 632, 21, kWhite, 8}});
  ExpectNotDrawn(pixels, kTitle);

  // Each kind's first fall is hidden, so a symbol shows by the fifth fall at
  // the latest, about eight seconds in; then it moves down.
  std::optional<Symbol> first;
  const auto end = Clock::now() + 25s;
  while (!first && Clock::now() < end) {
    first = FindSymbol(x_.Capture(window));
    std::this_thread::sleep_for(50ms);
  }
  ASSERT_TRUE(first.has_value()) << "no symbol fell";
  if (first->top > 300) {  // about to land: wait for the next one, high up
    std::this_thread::sleep_for(800ms);
    first = FindSymbol(x_.Capture(window));
    ASSERT_TRUE(first.has_value());
  }
  std::this_thread::sleep_for(200ms);
  const auto later = FindSymbol(x_.Capture(window));
  ASSERT_TRUE(later.has_value());
  EXPECT_GT(later->top, first->top);
}

TEST_F(RealWindow, ClosingTheWindowOrSigtermEndsWithStatusZeroActiveOrNot) {
  enum class Away { No, Focus, Minimised };
  struct Case {
    const char* name;
    bool inGame;
    Away away;
    bool signal;
  };
  const std::vector<Case> cases{
      {"closed on the menu", false, Away::No, false},
      {"closed in the game", true, Away::No, false},
      {"SIGTERM in the game", true, Away::No, true},
      {"SIGTERM, another window focused", true, Away::Focus, true},
      {"SIGTERM, minimised", true, Away::Minimised, true},
  };
  for (const Case& c : cases) {
    const Window window = Start();
    ASSERT_NE(window, 0u) << c.name;
    if (c.inGame) {
      x_.Tap(XK_Return);
    }
    if (c.away == Away::Focus) {
      x_.Focus(x_.CreateOtherWindow());
    } else if (c.away == Away::Minimised) {
      XUnmapWindow(x_.display(), window);
      XSync(x_.display(), False);
    }
    std::this_thread::sleep_for(300ms);
    if (c.signal) {
      game_->Signal(SIGTERM);
    } else {
      x_.RequestClose(window);
    }
    const auto status = game_->WaitFor(5s);
    EXPECT_EQ(status, std::optional<int>(0)) << c.name << ": " << game_->Stderr();
  }
}

TEST_F(RealWindow, ASecondInstanceEndsAtOnceUntilTheFirstIsKilled) {
  ASSERT_NE(Start(), 0u);
  auto second = StartGame(MINIGAME_BINARY, x_, runtime_);
  EXPECT_EQ(second->WaitFor(5s), std::optional<int>(0)) << second->Stderr();
  EXPECT_EQ(x_.WindowsTitled("DxLib").size(), 1u);

  game_->Signal(SIGKILL);
  game_->WaitFor(5s);
  auto third = StartGame(MINIGAME_BINARY, x_, runtime_);
  EXPECT_TRUE(x_.WaitForWindow("DxLib", 10s).has_value()) << third->Stderr();
  EXPECT_TRUE(third->Running());
}

TEST_F(RealWindow, AnInactiveWindowStandsStillAndGoesOnWhenActiveAgain) {
  const Window window = Start();
  ASSERT_NE(window, 0u);
  x_.Tap(XK_Return);  // the game, whose time text changes every frame
  struct Case {
    const char* name;
    std::function<void()> away;
    std::function<void()> back;
  };
  const Window other = x_.CreateOtherWindow();
  const std::vector<Case> cases{
      {"another window has the focus", [&] { x_.Focus(other); }, [&] { x_.Focus(window); }},
      // What a window manager does to minimise a window.
      {"minimised",
       [&] {
         XUnmapWindow(x_.display(), window);
         XSync(x_.display(), False);
       },
       [&] {
         XMapWindow(x_.display(), window);
         XSync(x_.display(), False);
         std::this_thread::sleep_for(200ms);
         x_.Focus(window);
       }},
  };
  for (const Case& c : cases) {
    c.away();
    std::this_thread::sleep_for(300ms);
    const double cpuBefore = game_->CpuSeconds();
    const auto before = x_.Capture(window);
    std::this_thread::sleep_for(2s);
    const double cpu = game_->CpuSeconds() - cpuBefore;
    const auto after = x_.Capture(window);
    if (!before.empty()) {  // an unmapped window has no pixels to compare
      EXPECT_TRUE(std::equal(before.begin(), before.end(), after.begin(),
                             [](Rgb a, Rgb b) { return a.r == b.r && a.g == b.g && a.b == b.b; }))
          << c.name << ": the game went on";
    }
    EXPECT_LT(cpu, 0.04) << c.name << ": " << cpu << " CPU seconds in 2 s";

    c.back();
    std::this_thread::sleep_for(300ms);
    const auto resumed = x_.Capture(window);
    std::this_thread::sleep_for(200ms);
    const auto moving = x_.Capture(window);
    EXPECT_FALSE(std::equal(resumed.begin(), resumed.end(), moving.begin(),
                            [](Rgb a, Rgb b) { return a.r == b.r && a.g == b.g && a.b == b.b; }))
        << c.name << ": the game did not go on";
  }
  EXPECT_TRUE(game_->Running());
}

TEST_F(RealWindow, WhenTheDisplayDiesTheGameEndsWithoutHangingOrCrashing) {
  ASSERT_NE(Start(), 0u);
  x_.Tap(XK_Return);
  std::this_thread::sleep_for(300ms);
  x_.Kill();
  const std::optional<int> status = game_->WaitFor(10s);
  ASSERT_TRUE(status.has_value()) << "the game hangs";
  EXPECT_LT(*status, 128) << "ended by signal " << *status - 128 << ": " << game_->Stderr();
}

// From start to the end of the loop, valgrind finds no leak and no memory error of
// the game's own (valgrind.supp lists the system's libraries' findings).
TEST_F(RealWindow, LeaksNothingAndTouchesNoBadMemoryFromStartToClose) {
#if defined(MINIGAME_SANITIZED)
  GTEST_SKIP() << "valgrind does not run a program built with AddressSanitizer";
#else
  game_ = std::make_unique<Process>(
      std::vector<std::string>{"valgrind", "--error-exitcode=3", "--leak-check=full",
                               "--show-leak-kinds=definite", "--errors-for-leak-kinds=definite",
                               "--keep-debuginfo=yes", "--suppressions=" VALGRIND_SUPPRESSIONS,
                               MINIGAME_BINARY},
      std::map<std::string, std::string>{
          {"DISPLAY", x_.name()}, {"SDL_VIDEODRIVER", "x11"}, {"XDG_RUNTIME_DIR", runtime_}});
  const auto window = x_.WaitForWindow("DxLib", 90s);  // everything is slow under valgrind
  ASSERT_TRUE(window.has_value()) << game_->Stderr();
  // The first frames take seconds: wait for the menu. (The game screen's
  // first frame makes the OpenGL driver compile new shaders, which takes
  // minutes under valgrind, so the run stays on the menu.)
  const auto end = Clock::now() + 90s;
  while (Clock::now() < end && CountNear(x_.Capture(*window), 55, 120, 600, 154, kYellow) < 20) {
    std::this_thread::sleep_for(200ms);
  }
  x_.Focus(*window);
  x_.Tap(XK_Down);
  std::this_thread::sleep_for(2s);
  // SIGTERM ends the loop the way a closed window does (ProcessMessage
  // reports the end, DxLib_End runs); under valgrind a close message sent
  // from here is not seen in time.
  game_->Signal(SIGTERM);
  // Valgrind's leak search over the driver's large heap takes a minute.
  EXPECT_EQ(game_->WaitFor(180s), std::optional<int>(0)) << game_->Stderr();
#endif
}

// Counts the window's presents through the DAMAGE extension: each frame the
// game shows repaints the whole window once.
TEST_F(RealWindow, RunsAtSixtyFramesPerSecond) {
  const Window window = Start();
  ASSERT_NE(window, 0u);
  x_.Tap(XK_Return);
  Display* display = x_.display();
  int eventBase = 0;
  int errorBase = 0;
  ASSERT_TRUE(XDamageQueryExtension(display, &eventBase, &errorBase));
  const Damage damage = XDamageCreate(display, window, XDamageReportRawRectangles);
  XSync(display, False);
  std::vector<Clock::time_point> presents;
  const auto end = Clock::now() + 6s;
  while (Clock::now() < end) {
    while (XPending(display) > 0) {
      XEvent event;
      XNextEvent(display, &event);
      if (event.type == eventBase + XDamageNotify) {
        const auto& notify = reinterpret_cast<const XDamageNotifyEvent&>(event);
        if (notify.area.width == 640 && notify.area.height == 480) {
          presents.push_back(Clock::now());
        }
      }
    }
    std::this_thread::sleep_for(1ms);
  }
  XDamageDestroy(display, damage);
  ASSERT_GT(presents.size(), 100u);
  // Skip the first second: the measurement starts mid-frame.
  const auto from = std::find_if(presents.begin(), presents.end(),
                                 [&](auto t) { return t > presents.front() + 1s; });
  const double seconds = std::chrono::duration<double>(presents.back() - *from).count();
  const double fps = (presents.end() - from - 1) / seconds;
  EXPECT_NEAR(fps, 60.0, 0.6);
}

TEST_F(RealWindow, WithoutADisplayOrAFontTheGameSaysWhyAndExitsWithOne) {
  const std::string emptyConfig = runtime_ + "/fonts.conf";
  ASSERT_EQ(std::system(("printf '<fontconfig></fontconfig>' > '" + emptyConfig + "'").c_str()), 0);
  struct Case {
    const char* name;
    std::map<std::string, std::string> env;
    const char* says;
  };
  const std::vector<Case> cases{
      {"no display",
       {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"SDL_VIDEODRIVER", ""}},
       "minigame: cannot open the display"},
      {"no font", {{"FONTCONFIG_FILE", emptyConfig}}, "minigame: no installed font"},
  };
  for (const Case& c : cases) {
    std::map<std::string, std::string> env = c.env;
    env.emplace("DISPLAY", x_.name());
    auto game = std::make_unique<Process>(std::vector<std::string>{MINIGAME_BINARY}, [&] {
      env.emplace("XDG_RUNTIME_DIR", runtime_);
      return env;
    }());
    EXPECT_EQ(game->WaitFor(10s), std::optional<int>(1)) << c.name;
    const std::string said = game->Stderr();
    EXPECT_EQ(said.rfind(c.says, 0), 0u) << c.name << ": " << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << c.name << ": " << said;
    EXPECT_TRUE(x_.WindowsTitled("DxLib").empty()) << c.name;
  }
}

}  // namespace
