// The Windows build, minigame.exe, in a real window under Wine: what a
// player sees and does, the frames byte for byte the Linux build's, the
// pacing, the one instance, recording and replaying a run, and the DLLs it
// needs.
//
// One Xvfb server and one Wine prefix serve every test (see
// wine_session.h); the tests run one after the other in it.
// GoogleTest before Xlib, whose macros (None, Bool) would break it.
#include <gtest/gtest.h>
// clang-format off
#include <X11/Xlib.h>
// clang-format on
#include <sys/resource.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <thread>

#include "e2e/regions.h"
#include "platform/core/replay.h"
#include "platform/game_kit.h"
#include "wine_session.h"

namespace {

using namespace std::chrono_literals;
using namespace e2e;
using Clock = std::chrono::steady_clock;

// Wine takes longer than Linux to start a program and to end it.
constexpr auto kStartLimit = 30s;
constexpr auto kEndLimit = 10s;

constexpr int kWidthPx = 640;
constexpr int kHeightPx = 480;

// A game waiting for messages (an inactive window) wakes by itself once a
// second, when its wait ends, to look for a pad plugged in, and sleeps
// again. Each wake-up asks Wine's server (another process) a few things,
// its messages among them, and sleeps until each answer comes: four sleeps
// a wake-up here, and twice as many are allowed. A game that drew frames
// all the time would wake 60 times a second, one whose wait ended every
// 100 ms (as it does while a pad is plugged in) 10 times.
constexpr auto kWakeUpInterval = 1000ms;
constexpr long kMostSleepsPerWakeUp = 8;

long MostSleepsOver(std::chrono::milliseconds span) {
  return (span / kWakeUpInterval + 1) * kMostSleepsPerWakeUp;
}

constexpr char kUsageLine[] =
    "usage: minigame [--language=ja|en] [--speed=PERCENT] [--record=FILE] [--replay=FILE]";

const Region kTutorialHeading{"the heading ＊遊び方＊", 0, 40, 90, 58, kMagenta};
// The star stands on the bottom row, in column 10 at the start.
constexpr int kStarTopPx = 448;
constexpr int kColumnWidthPx = 32;
constexpr int kStartColumn = 10;
Region StarInColumn(int column) {
  return {"the star", column * kColumnWidthPx, kStarTopPx, (column + 1) * kColumnWidthPx, kHeightPx,
          kWhite};
}

// Runs a command on the test's machine and returns what it printed.
std::string Output(const std::string& command) {
  std::string text;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
      text.append(buffer, n);
    }
    pclose(pipe);
  }
  return text;
}

std::string Contents(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(file)), {});
}

// The picture the Linux build shows at the end of the frame, played from
// the key script (a whole replay's seed and language are its own), as the
// snapshot tool draws it; empty where the tool failed.
std::vector<Rgb> LinuxPicture(const std::string& keys, int frame) {
  const std::string folder = MakePrivateDirectory();
  Process snapshot(Launch{{MINIGAME_SNAPSHOT, keys, folder, "picture@" + std::to_string(frame)},
                          {{"SDL_VIDEODRIVER", "offscreen"}}});
  const bool drawn = snapshot.WaitFor(60s) == std::optional<int>(0);
  EXPECT_TRUE(drawn) << snapshot.Stderr();
  const std::vector<Rgb> pixels =
      drawn ? ReadSnapshotBmp(folder + "/picture.bmp") : std::vector<Rgb>{};
  std::filesystem::remove_all(folder);
  return pixels;
}

// One step of a test's loop, named in its failures, a failed X request
// included.
void Step(const std::string& context, const std::function<void()>& body) {
  SCOPED_TRACE(context);
  try {
    body();
  } catch (const std::exception& error) {
    ADD_FAILURE() << error.what();
  }
}

class WineWindow : public ::testing::Test {
 protected:
  WineWindow() : wine_(wine::TheSession()), x_(wine_.x()) {}

  void TearDown() override {
    if (game_ && game_->Running()) {
      game_->Signal(SIGKILL);
      game_->WaitFor(kEndLimit);
    }
  }

  // Starts the game and waits for its window to show its first frames; the
  // window then has the keyboard.
  Window Start(std::vector<std::string> args = {}) {
    game_ = wine_.Start(MINIGAME_EXE, std::move(args));
    const auto window = x_.WaitForWindow("DxLib", game_->pid(), kStartLimit);
    if (!window) {
      const std::optional<int> status = game_->WaitFor(0ms);
      ADD_FAILURE() << "no window; the game "
                    << (status ? "ended with status " + std::to_string(*status) : "still runs")
                    << " and said: " << game_->Stderr();
      return 0;
    }
    wine_.Activate(*window);
    return *window;
  }

  // Presses a key with xdotool and holds it until the window shows what it
  // did (the region drawn), or for the frames' limit; the window then, once
  // the key is let go. A screen that stands still shows nothing else, so the
  // picture is awaited rather than a count of frames.
  std::vector<Rgb> Tap(Window window, const std::string& key, const Region& shown) {
    Xdotool("keydown", key);
    const std::vector<Rgb> pixels =
        x_.CaptureWhen(window, [&](const std::vector<Rgb>& p) { return Drawn(p, shown); });
    Xdotool("keyup", key);
    return pixels;
  }

  // A key that shows nothing.
  void Tap(const std::string& key) {
    Xdotool("keydown", key);
    Xdotool("keyup", key);
  }

  // Waits until the game stands still, asleep, showing the picture: a game
  // playing a replay sleeps only between its frames, never a quarter of a
  // second on end, and sleeps so once the replay has ended. False if it
  // does not within the limit.
  bool StandsStillShowing(Window window, const std::vector<Rgb>& picture,
                          std::chrono::milliseconds limit) {
    const auto end = Clock::now() + limit;
    while (game_->WaitUntilAsleep(std::chrono::duration_cast<std::chrono::milliseconds>(
        std::max(end - Clock::now(), Clock::duration::zero())))) {
      if (x_.Capture(window) == picture) {
        return true;
      }
    }
    return false;
  }

  // Starts the game with arguments it must refuse, and returns its exit
  // status once it has ended; *said is what it wrote on standard error. A
  // window that came and went meanwhile shows as a map of a new window on
  // the server, and fails the test.
  std::optional<int> Refused(std::vector<std::string> args, std::string* said) {
    Display* watcher = XOpenDisplay(x_.name().c_str());
    EXPECT_NE(watcher, nullptr);
    if (watcher == nullptr) {
      return std::nullopt;
    }
    XSelectInput(watcher, DefaultRootWindow(watcher), SubstructureNotifyMask);
    XSync(watcher, False);
    game_ = wine_.Start(MINIGAME_EXE, std::move(args));
    const std::optional<int> status = game_->WaitFor(kStartLimit);
    *said = game_->Stderr();
    XSync(watcher, False);
    int maps = 0;
    while (XPending(watcher) > 0) {
      XEvent event;
      XNextEvent(watcher, &event);
      maps += event.type == MapNotify ? 1 : 0;
    }
    XCloseDisplay(watcher);
    EXPECT_EQ(maps, 0) << "a window was shown";
    return status;
  }

  void Xdotool(const std::string& action, const std::string& key) {
    Process xdotool(Launch{{"xdotool", action, key}, {{"DISPLAY", x_.name()}}});
    ASSERT_EQ(xdotool.WaitFor(kEndLimit), std::optional<int>(0)) << xdotool.Stderr();
  }

  // The frames tool given the arguments (its keys, and a seed where they
  // have none), stopped at each frame: each shows the Linux build's
  // picture of it, NAME.bmp in linux, byte for byte.
  using Frames = std::vector<std::pair<std::string, int>>;
  void ExpectTheFramesShownOnLinux(std::vector<std::string> args, const Frames& frames,
                                   const std::string& linux) {
    const std::string shown = MakePrivateDirectory();
    args.push_back(wine::Session::WindowsPath(shown));
    for (const auto& [name, frame] : frames) {
      args.push_back(name + "@" + std::to_string(frame));
    }
    game_ = wine_.Start(MINIGAME_FRAMES_EXE, args);
    const auto window = x_.WaitForWindow("DxLib", game_->pid(), kStartLimit);
    ASSERT_TRUE(window.has_value()) << game_->Stderr();
    x_.Focus(*window);
    for (const auto& [name, frame] : frames) {
      Step(name + "@" + std::to_string(frame), [&] {
        const std::string signal = shown + "/" + name + ".shown";
        ASSERT_TRUE(FramesToolShows(signal, *game_)) << "never shown; " << game_->Stderr();
        const std::vector<Rgb> pixels = x_.Capture(*window);
        std::filesystem::remove(signal);
        const std::vector<Rgb> expected = ReadSnapshotBmp(linux + "/" + name + ".bmp");
        ASSERT_FALSE(expected.empty()) << "the Linux build wrote no " << name;
        EXPECT_EQ(PictureDifference(pixels, expected), "");
      });
    }
    EXPECT_EQ(game_->WaitFor(kEndLimit), std::optional<int>(0)) << game_->Stderr();
    std::filesystem::remove_all(shown);
  }

  wine::Session& wine_;
  XServer& x_;
  std::unique_ptr<Process> game_;
};

TEST(WindowsBuild, ImportsOnlySystemDllsAndCarriesItsIconVersionAndManifest) {
  const std::string dump = Output("x86_64-w64-mingw32-objdump -p '" MINIGAME_EXE "'");
  const std::set<std::string> system{"kernel32.dll", "user32.dll", "gdi32.dll",
                                     "msvcrt.dll",   "winmm.dll",  "xinput9_1_0.dll"};
  std::istringstream lines(dump);
  std::set<std::string> imported;
  for (std::string line; std::getline(lines, line);) {
    const std::string label = "DLL Name: ";
    if (const auto at = line.find(label); at != std::string::npos) {
      std::string name = line.substr(at + label.size());
      std::transform(name.begin(), name.end(), name.begin(), ::tolower);
      imported.insert(name);
      EXPECT_EQ(system.count(name), 1u) << name << " is not one of Windows' own DLLs";
    }
  }
  EXPECT_EQ(imported.count("kernel32.dll"), 1u) << "no import table read:\n" << dump;

  // The resource types, the first level of the resource directory's table.
  const std::regex typeEntry("^[0-9a-f]{3}   Entry: ID: 0x([0-9a-f]+),");
  std::set<int> types;
  lines = std::istringstream(dump);
  for (std::string line; std::getline(lines, line);) {
    if (std::smatch match; std::regex_search(line, match, typeEntry)) {
      types.insert(std::stoi(match[1], nullptr, 16));
    }
  }
  struct Resource {
    const char* what;
    int type;
  };
  for (const Resource& r : {Resource{"an icon", 3}, Resource{"an icon group", 14},
                            Resource{"a version", 16}, Resource{"a manifest", 24}}) {
    EXPECT_EQ(types.count(r.type), 1u) << "no resource of " << r.what;
  }
  std::ifstream exe(MINIGAME_EXE, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(exe)), {});
  EXPECT_NE(bytes.find("<dpiAwareness xmlns=\"http://schemas.microsoft.com/SMI/2016/"
                       "WindowsSettings\">PerMonitorV2"),
            std::string::npos)
      << "the manifest does not make it DPI aware per monitor";
}

TEST_F(WineWindow, OpensAWindowTitledDxLibWithA640x480Client) {
  const Window window = Start();
  ASSERT_NE(window, 0u);
  // Wine's X window is the client area; the desktop would draw the frame.
  const XWindowAttributes attributes = x_.Attributes(window);
  EXPECT_EQ(attributes.width, kWidthPx);
  EXPECT_EQ(attributes.height, kHeightPx);
  const auto pixels = x_.Capture(window);  // the menu's one frame was shown
  EXPECT_TRUE(Drawn(pixels, kTitle));
  EXPECT_TRUE(Drawn(pixels, kCursorOnGame));
}

// The key script of the browser's pixel test, and its frames of every screen.
TEST_F(WineWindow, ShowsTheLinuxBuildsFramesByteForByte) {
  const Frames frames{
      {"menu", 20},        {"secondEntry", 45},         {"tutorial", 80},
      {"backToMenu", 110}, {"gameStart", 150},          {"falling", 400},
      {"aCatch", 620},     {"movingRight", 1350},       {"late", 5000},
      {"gameOver", 6295},  {"menuAfterGameOver", 6350}, {"secondGame", 6450},
  };
  const std::string linux = MakePrivateDirectory();
  std::vector<std::string> args{MINIGAME_SNAPSHOT, "--seed", "1", FRAMES_KEYS, linux};
  for (const auto& [name, frame] : frames) {
    args.push_back(name + "@" + std::to_string(frame));
  }
  Process snapshot(Launch{args, {{"SDL_VIDEODRIVER", "offscreen"}}});
  ASSERT_EQ(snapshot.WaitFor(60s), std::optional<int>(0)) << snapshot.Stderr();
  ExpectTheFramesShownOnLinux({"--seed", "1", wine::Session::WindowsPath(FRAMES_KEYS)}, frames,
                              linux);
  std::filesystem::remove_all(linux);
}

// The game recorded in a real window on Linux (tests/e2e/everywhere_test.cpp,
// run before this suite) plays from its file under Wine as it did there:
// stopped at every catch, at game over and back on the menu, the Windows
// build shows the Linux pictures byte for byte.
TEST_F(WineWindow, AGameRecordedOnLinuxShowsItsPicturesFrameForFrame) {
  const std::filesystem::path dir = MINIGAME_EVERYWHERE_DIR;
  ASSERT_TRUE(std::filesystem::exists(dir / "game.replay"))
      << "no recording in " << dir << ": the suite's real-window tests make it (scripts/test.sh)";
  Frames frames;
  std::ifstream list(dir / "frames.txt");
  for (std::string line; std::getline(list, line);) {
    const std::size_t at = line.find('@');
    frames.emplace_back(line.substr(0, at), std::stoi(line.substr(at + 1)));
  }
  ASSERT_FALSE(frames.empty());
  ExpectTheFramesShownOnLinux({wine::Session::WindowsPath((dir / "game.replay").string())}, frames,
                              dir.string());
}

// --language=en, as a shortcut passes it, shows the Linux build's English
// menu; a language the program has not is refused with one line and
// status 2, before any window.
TEST_F(WineWindow, TheLanguageOptionShowsTheEnglishMenuOrRefusesAnUnknownLanguage) {
  const std::string linux = MakePrivateDirectory();
  Process snapshot(Launch{{MINIGAME_SNAPSHOT, "--language", "en", FRAMES_KEYS, linux, "menu@1"},
                          {{"SDL_VIDEODRIVER", "offscreen"}}});
  ASSERT_EQ(snapshot.WaitFor(60s), std::optional<int>(0)) << snapshot.Stderr();
  const std::vector<Rgb> expected = ReadSnapshotBmp(linux + "/menu.bmp");
  ASSERT_FALSE(expected.empty());
  std::filesystem::remove_all(linux);

  game_ = wine_.Start(MINIGAME_EXE, {"--language=en"});
  const auto window = x_.WaitForWindow("DxLib", game_->pid(), kStartLimit);
  ASSERT_TRUE(window.has_value()) << game_->Stderr();
  const std::vector<Rgb> pixels =
      x_.CaptureWhen(*window, [&](const std::vector<Rgb>& p) { return p == expected; });
  EXPECT_EQ(PictureDifference(pixels, expected), "");
  game_->Signal(SIGKILL);
  game_->WaitFor(kEndLimit);

  game_ = wine_.Start(MINIGAME_EXE, {"--language=xx"});
  EXPECT_EQ(game_->WaitFor(kStartLimit), std::optional<int>(2));
  EXPECT_EQ(game_->Stderr(), std::string(kUsageLine) + "\n");
}

// Started with no option, as a double-click starts it, the game plays in
// the user's display language where it has it, which Wine takes from the
// locale: English for en_US, Japanese for ja_JP and for a language it has
// no translation for; --language still has the last word.
TEST_F(WineWindow, WithoutTheOptionTheMenuIsInTheUsersDisplayLanguage) {
  std::map<std::string, std::vector<Rgb>> menus;
  for (const char* language : {"ja", "en"}) {
    const std::string linux = MakePrivateDirectory();
    Process snapshot(
        Launch{{MINIGAME_SNAPSHOT, "--language", language, FRAMES_KEYS, linux, "menu@1"},
               {{"SDL_VIDEODRIVER", "offscreen"}}});
    ASSERT_EQ(snapshot.WaitFor(60s), std::optional<int>(0)) << snapshot.Stderr();
    menus[language] = ReadSnapshotBmp(linux + "/menu.bmp");
    ASSERT_FALSE(menus[language].empty());
    std::filesystem::remove_all(linux);
  }
  struct Case {
    const char* locale;
    std::vector<std::string> options;
    const char* shown;
  };
  for (const Case& c :
       {Case{"en_US.UTF-8", {}, "en"}, Case{"ja_JP.UTF-8", {}, "ja"}, Case{"fr_FR.UTF-8", {}, "ja"},
        Case{"en_US.UTF-8", {"--language=ja"}, "ja"}}) {
    Step(std::string(c.locale) + (c.options.empty() ? "" : " " + c.options[0]), [&] {
      game_ = wine_.StartInLocale(MINIGAME_EXE, c.locale, c.options);
      const auto window = x_.WaitForWindow("DxLib", game_->pid(), kStartLimit);
      ASSERT_TRUE(window.has_value()) << game_->Stderr();
      const std::vector<Rgb>& expected = menus[c.shown];
      const std::vector<Rgb> pixels =
          x_.CaptureWhen(*window, [&](const std::vector<Rgb>& p) { return p == expected; });
      EXPECT_EQ(PictureDifference(pixels, expected), "");
      game_->Signal(SIGKILL);
      game_->WaitFor(kEndLimit);
    });
  }
}

TEST_F(WineWindow, KeysMoveTheCursorAndTheStarAndEscGoesBack) {
  const Window window = Start();
  ASSERT_NE(window, 0u);
  // Alt and F10 alone leave the game running. (Windows would start the
  // window's menu loop, which holds the game still, had the host not
  // refused it; Wine's does not hold it either way, so this shows only that
  // the frames go on.)
  Tap("alt");
  Tap("F10");
  auto pixels = Tap(window, "Down", kCursorOnTutorial);
  EXPECT_TRUE(Drawn(pixels, kCursorOnTutorial));
  EXPECT_FALSE(Drawn(pixels, kCursorOnGame));
  pixels = Tap(window, "Return", kTutorialHeading);
  EXPECT_TRUE(Drawn(pixels, kTutorialHeading));
  EXPECT_FALSE(Drawn(pixels, kTitle));
  pixels = Tap(window, "Escape", kTitle);
  EXPECT_TRUE(Drawn(pixels, kTitle));
  EXPECT_TRUE(Drawn(pixels, kCursorOnTutorial));
  pixels = Tap(window, "Up", kCursorOnGame);
  EXPECT_TRUE(Drawn(pixels, kCursorOnGame));
  pixels = Tap(window, "Return", StarInColumn(kStartColumn));
  EXPECT_TRUE(Drawn(pixels, StarInColumn(kStartColumn)));
  // A move to the next column takes 16 frames: the star is there once it
  // has left its column.
  Tap(window, "Right", StarInColumn(kStartColumn + 1));
  pixels = x_.CaptureWhen(window, [](const std::vector<Rgb>& p) {
    return !Drawn(p, StarInColumn(kStartColumn)) && Drawn(p, StarInColumn(kStartColumn + 1));
  });
  EXPECT_TRUE(Drawn(pixels, StarInColumn(kStartColumn + 1)));
  EXPECT_FALSE(Drawn(pixels, StarInColumn(kStartColumn)));
  pixels = Tap(window, "Escape", kTitle);
  EXPECT_TRUE(Drawn(pixels, kTitle));
}

// Full screen is the window without its frame over the whole screen, the
// picture in the middle between black bars; the keys that switch reach the
// game too (Alt+Enter as Enter, which opens the game from the menu). Frames
// of another size than 640 x 480 are not counted as such, so each switch is
// awaited by what it shows.
TEST_F(WineWindow, F11AndAltEnterSwitchToFullScreenAndBackAndReachTheGame) {
  const Window window = Start();
  ASSERT_NE(window, 0u);
  Display* display = x_.display();
  const int screenWidth = DisplayWidth(display, DefaultScreen(display));
  const int screenHeight = DisplayHeight(display, DefaultScreen(display));
  const int left = (screenWidth - kWidthPx) / 2;
  const int top = (screenHeight - kHeightPx) / 2;
  // The capture is the window's top-left 640 x 480: the bars and a part of
  // the picture.
  const auto moved = [&](Region r) {
    r.x0 += left;
    r.x1 += left;
    r.y0 += top;
    r.y1 += top;
    return r;
  };
  const auto barsAreBlack = [&](const std::vector<Rgb>& pixels) {
    return CountNear(pixels, 0, 0, kWidthPx, top, {0, 0, 0}, 0) == kWidthPx * top &&
           CountNear(pixels, 0, 0, left, kHeightPx, {0, 0, 0}, 0) == left * kHeightPx;
  };
  // Holds the key until the window is of the size and shows the region.
  const auto press = [&](const std::string& key, int width, int height, const Region& shown) {
    Xdotool("keydown", key);
    const auto end = Clock::now() + kStartLimit;
    bool done = false;
    while (!done && Clock::now() < end) {
      const XWindowAttributes attributes = x_.Attributes(window);
      done = attributes.width == width && attributes.height == height &&
             Drawn(x_.Capture(window), shown);
      std::this_thread::sleep_for(10ms);
    }
    Xdotool("keyup", key);
    EXPECT_TRUE(done) << key << ": not " << width << " x " << height << " showing " << shown.what;
    return x_.Capture(window);
  };
  EXPECT_TRUE(barsAreBlack(press("F11", screenWidth, screenHeight, moved(kTitle))));
  press("F11", kWidthPx, kHeightPx, kTitle);
  const auto game =
      press("alt+Return", screenWidth, screenHeight, moved({"the score", 0, 0, 80, 18, kWhite}));
  EXPECT_TRUE(barsAreBlack(game));
  EXPECT_FALSE(Drawn(game, moved(kTitle)));
  press("alt+Return", kWidthPx, kHeightPx, StarInColumn(kStartColumn));
}

TEST_F(WineWindow, AClosedWindowEndsTheGameWithStatusZeroActiveOrNot) {
  struct Case {
    const char* name;
    bool inGame;
    bool inactive;
  };
  const std::vector<Case> cases{
      {"closed on the menu", false, false},
      {"closed while the game screen draws", true, false},
      {"closed in the game, another window focused", true, true},
  };
  const Window other = x_.CreateOtherWindow();
  for (const Case& c : cases) {
    Step(c.name, [&] {
      const Window window = Start();
      ASSERT_NE(window, 0u);
      if (c.inGame) {
        Tap(window, "Return", StarInColumn(kStartColumn));
      }
      if (c.inactive) {
        x_.Focus(other);
        // An inactive game waits for messages: the close must wake it.
        ASSERT_TRUE(game_->WaitUntilAsleep(kEndLimit)) << "the game did not wait";
      }
      x_.RequestClose(window);
      EXPECT_EQ(game_->WaitFor(kEndLimit), std::optional<int>(0)) << game_->Stderr();
    });
  }
}

// The second start must open no window at all: a window that came and went
// shows as a map of a new window on the server.
TEST_F(WineWindow, ASecondStartEndsAtOnceOpeningNoWindowAndBringsTheFirstForward) {
  const Window first = Start();
  ASSERT_NE(first, 0u);
  const Window other = x_.CreateOtherWindow();
  x_.Focus(other);
  ASSERT_TRUE(game_->WaitUntilAsleep(kEndLimit)) << "the first game did not become inactive";

  Display* watcher = XOpenDisplay(x_.name().c_str());
  ASSERT_NE(watcher, nullptr);
  XSelectInput(watcher, DefaultRootWindow(watcher), SubstructureNotifyMask);
  XSync(watcher, False);
  auto second = wine_.Start(MINIGAME_EXE);
  EXPECT_EQ(second->WaitFor(kStartLimit), std::optional<int>(0)) << second->Stderr();
  XSync(watcher, False);
  int maps = 0;
  while (XPending(watcher) > 0) {
    XEvent event;
    XNextEvent(watcher, &event);
    maps += event.type == MapNotify ? 1 : 0;
  }
  XCloseDisplay(watcher);
  EXPECT_EQ(maps, 0) << "the second start showed a window";
  EXPECT_EQ(x_.WindowsTitled("DxLib").size(), 1u);

  // The first game is active again; Wine leaves the keyboard's focus to
  // the window manager, as the test is here.
  x_.Focus(first);
  const auto pixels = Tap(first, "Down", kCursorOnTutorial);
  EXPECT_TRUE(Drawn(pixels, kCursorOnTutorial));
  EXPECT_TRUE(game_->Running());
}

TEST_F(WineWindow, AnInactiveWindowDrawsNoFramesAndGoesOnWhenActiveAgain) {
  const Window window = Start();
  ASSERT_NE(window, 0u);
  Tap(window, "Return", StarInColumn(kStartColumn));  // the game: its time changes every frame
  const Window other = x_.CreateOtherWindow();
  constexpr auto kWatched = 2s;
  x_.Focus(other);
  // The frame under way when the window went inactive may still be shown;
  // then the game waits. Wine runs the program's main thread as the
  // process's own, the one the program started as.
  ASSERT_TRUE(game_->WaitUntilAsleep(kEndLimit)) << "the game did not fall asleep";
  const std::size_t shown = x_.Presents(window).size();
  const auto before = x_.Capture(window);
  const ThreadWatch watch = game_->WatchMainThread(kWatched);
  EXPECT_TRUE(watch.SleptBetweenWakeUps(MostSleepsOver(kWatched))) << watch.Summary();
  EXPECT_EQ(x_.Presents(window).size(), shown) << "frames were shown";
  EXPECT_TRUE(before == x_.Capture(window)) << "the game went on";
  wine_.Activate(window);
  x_.WaitForPresents(window, 2);
  const auto resumed = x_.Capture(window);
  x_.WaitForPresents(window, 2);
  EXPECT_FALSE(resumed == x_.Capture(window)) << "the game did not go on";
}

// tests/data/replay.keys, a whole first game and the start of a second,
// played by --replay: its seed, its language (over --language) and its keys
// frame by frame, not the player's, to the Linux build's picture of its
// last frame, which then stands still, the game asleep, until the window is
// closed.
TEST_F(WineWindow, AReplayPlaysItsOwnKeysToItsLastFrameAndThenStandsStill) {
  std::string error;
  const std::optional<kit::Replay> replay = kit::ReadReplayFile(REPLAY_KEYS, &error);
  ASSERT_TRUE(replay) << error;
  const std::vector<Rgb> expected = LinuxPicture(REPLAY_KEYS, replay->lastFrame);
  ASSERT_FALSE(expected.empty());

  const Window window =
      Start({"--language=en", "--replay=" + wine::Session::WindowsPath(REPLAY_KEYS)});
  ASSERT_NE(window, 0u);
  // The replay starts a game at once: Esc would leave it for the menu, and
  // Right move the star.
  for (const char* key : {"Escape", "Right", "Down", "Return", "Escape"}) {
    Tap(key);
  }
  // Its frames come at 60 a second, or fewer on a busy machine.
  const auto playing = std::chrono::milliseconds(std::int64_t{replay->lastFrame} * 1000 / 60);
  ASSERT_TRUE(StandsStillShowing(window, expected, 2 * playing + kStartLimit))
      << PictureDifference(x_.Capture(window), expected) << "; " << game_->Stderr();
  const std::size_t shown = x_.Presents(window).size();
  constexpr auto kWatched = 2s;
  const ThreadWatch watch = game_->WatchMainThread(kWatched);
  EXPECT_TRUE(watch.SleptBetweenWakeUps(MostSleepsOver(kWatched))) << watch.Summary();
  EXPECT_EQ(x_.Presents(window).size(), shown) << "frames were shown after the last";
  EXPECT_EQ(PictureDifference(x_.Capture(window), expected), "");
  x_.RequestClose(window);
  EXPECT_EQ(game_->WaitFor(kEndLimit), std::optional<int>(0)) << game_->Stderr();
}

// --record writes the run into a new file as it goes: a whole replay at
// every moment, the keys' changes as the game saw them, in the kit's lines
// and nothing else (no CR of a text mode); played back it ends on what the
// player saw. A second --record into the same file is refused, the file as
// it was.
TEST_F(WineWindow, RecordsTheRunIntoANewFileThatPlaysBackAsPlayedAndIsNeverOverwritten) {
  const PrivateDirectory folder;
  const std::string path = folder.path() + "/my run.txt";
  const std::string record = "--record=" + wine::Session::WindowsPath(path);
  const Window window = Start({record});
  ASSERT_NE(window, 0u);
  // Each key is let go in the recording before the next is pressed, so
  // that no frame sees both: the file then holds its release, a change
  // more.
  const auto recorded = [&](std::size_t changes) {
    return WaitUntil(
        [&] {
          std::string why;
          const std::optional<kit::Replay> sofar = kit::ReadReplay(Contents(path), &why);
          return sofar && sofar->changes.size() == changes &&
                 sofar->changes.rbegin()->second.empty();
        },
        kFramesLimit);
  };
  Tap(window, "Down", kCursorOnTutorial);
  ASSERT_TRUE(recorded(2)) << Contents(path);
  Tap(window, "Return", kTutorialHeading);
  ASSERT_TRUE(recorded(4)) << Contents(path);
  const std::vector<Rgb> played = Tap(window, "Escape", kCursorOnTutorial);
  ASSERT_TRUE(recorded(6)) << Contents(path);
  ASSERT_TRUE(Drawn(played, kTitle));
  x_.RequestClose(window);
  ASSERT_EQ(game_->WaitFor(kEndLimit), std::optional<int>(0)) << game_->Stderr();

  const std::string text = Contents(path);
  std::string error;
  const std::optional<kit::Replay> replay = kit::ReadReplay(text, &error);
  ASSERT_TRUE(replay) << error << " in\n" << text;
  EXPECT_EQ(replay->language, "ja");
  std::vector<std::vector<int>> changes;
  std::string lines = kit::ReplayHeader(replay->seed, replay->language);
  for (const auto& [frame, keys] : replay->changes) {
    changes.push_back(keys);
    lines += kit::ChangeLine(frame, keys);
  }
  lines += kit::EndLine(replay->lastFrame);
  const std::vector<std::vector<int>> pressed{{kScanDown},   {}, {kScanReturn}, {},
                                              {kScanEscape}, {}};
  EXPECT_EQ(changes, pressed) << text;
  EXPECT_EQ(text, lines);

  const Window replayed = Start({"--replay=" + wine::Session::WindowsPath(path)});
  ASSERT_NE(replayed, 0u);
  EXPECT_TRUE(StandsStillShowing(replayed, played, kStartLimit))
      << PictureDifference(x_.Capture(replayed), played);
  x_.RequestClose(replayed);
  EXPECT_EQ(game_->WaitFor(kEndLimit), std::optional<int>(0)) << game_->Stderr();

  std::string said;
  EXPECT_EQ(Refused({record}, &said), std::optional<int>(2));
  EXPECT_EQ(said, "minigame: cannot record into " + wine::Session::WindowsPath(path) +
                      ": it exists already; a recording never overwrites a file\n");
  EXPECT_EQ(Contents(path), text);
}

// A replay that cannot be played, a recording that cannot be made, or both
// asked for: one line on standard error and status 2, before any window,
// and no file made.
TEST_F(WineWindow, RefusesABadReplayOrRecordingWithOneLineAndStatusTwoBeforeAnyWindow) {
  const PrivateDirectory folder;
  const std::string dir = wine::Session::WindowsPath(folder.path());
  const std::string header = "minigame replay 1\nseed 1\nlanguage ja\n";
  // The files the replays are in, a name with a space among them, which the
  // command line quotes.
  const std::map<std::string, std::string> files{
      {"no header.txt", "0 Enter\n"},
      {"backwards.txt", header + "# Enter, then back\n10 Enter\n5\n"},
      {"xx.txt", "minigame replay 1\nseed 1\nlanguage xx\n"},
      {"large.txt", header + "#" + std::string(kit::kMostReplayBytes, 'x') + "\n"},
  };
  std::set<std::string> names;
  for (const auto& [name, contents] : files) {
    std::ofstream(folder.path() + "/" + name, std::ios::binary) << contents;
    names.insert(name);
  }
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::string line;
  };
  const std::vector<Case> cases{
      {"no such file",
       {"--replay=" + dir + "/none.txt"},
       "minigame: cannot read " + dir + "/none.txt"},
      {"no header",
       {"--replay=" + dir + "/no header.txt"},
       "minigame: " + dir + "/no header.txt: line 1: a replay begins \"minigame replay 1\""},
      {"frames going backwards",
       {"--replay=" + dir + "/backwards.txt"},
       "minigame: " + dir + "/backwards.txt: line 6: frames go backwards"},
      {"a language the game has not",
       {"--replay=" + dir + "/xx.txt"},
       "minigame: " + dir + "/xx.txt: line 3: this game has no language xx"},
      {"over a MiB",
       {"--replay=" + dir + "/large.txt"},
       "minigame: " + dir + "/large.txt: larger than 1024 KiB"},
      {"a recording in no folder",
       {"--record=" + dir + "/none/run.txt"},
       "minigame: cannot record into " + dir + "/none/run.txt (No such file or directory)"},
      {"both a recording and a replay",
       {"--record=" + dir + "/run.txt", "--replay=" + wine::Session::WindowsPath(REPLAY_KEYS)},
       kUsageLine},
  };
  for (const Case& c : cases) {
    Step(c.what, [&] {
      std::string said;
      EXPECT_EQ(Refused(c.args, &said), std::optional<int>(2));
      EXPECT_EQ(said, c.line + "\n");
      std::set<std::string> there;
      for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
        there.insert(entry.path().filename());
      }
      EXPECT_EQ(there, names) << "a file was made";
    });
  }
}

// The pacing, from the frames as the X server saw them come over several
// seconds of play.
//
// A frame is never shown before its deadline, and 60 deadlines a second
// follow each other exactly; but on a busy machine some come late (the game,
// Wine's server or the X server waited for a core), and one more than a
// period late makes the pacer start its schedule afresh rather than burst.
// So a span of the server's clock holds no more frames than are due in it,
// and a few more (below); load only takes frames away, and ten seconds'
// worth come within a deadline far longer. How close the rate comes to 60 a
// second is a measure, printed here: the frames are cut into runs where no
// gap is much longer than a period, and in each run the period is measured
// between its most punctual frames near either end (the least late, as the
// nominal period reckons it).
TEST_F(WineWindow, RunsAtSixtyFramesPerSecond) {
  constexpr double kFramesPerSecond = 60;
  constexpr double kPeriodMs = 1000 / kFramesPerSecond;
  constexpr double kLongestGapMs = 2 * kPeriodMs;
  constexpr std::size_t kShortestRun = 30;
  constexpr std::size_t kFramesCounted = 600;  // ten seconds' worth
  constexpr auto kFramesDeadline = 60s;
  constexpr unsigned long kSpanMs = 3000;
  // The frames due in a span, one that came late from before it, one for
  // the server clock's whole milliseconds, and a few that the X server,
  // kept from its core for a moment, handled at once with the next (seen
  // on this machine as up to five under a load of eight). A pacer that
  // catches up after a stall instead of starting afresh shows as many at
  // once as the stall was long; one that does not pace at all, hundreds.
  constexpr std::size_t kMostInSpan = kSpanMs * 60 / 1000 + 8;
  const Window window = Start();
  ASSERT_NE(window, 0u);
  Tap(window, "Return", StarInColumn(kStartColumn));
  const std::size_t from = x_.GameScreenFrames(window).size();
  ASSERT_TRUE(WaitUntil([&] { return x_.GameScreenFrames(window).size() > from + kFramesCounted; },
                        kFramesDeadline))
      << x_.GameScreenFrames(window).size() - from << " frames of the game screen";
  const std::vector<unsigned long> all = x_.GameScreenFrames(window);
  // The server's clock is 32 bits of milliseconds, and wraps.
  std::vector<double> times{0};
  for (std::size_t i = from + 1; i < all.size(); ++i) {
    times.push_back(times.back() + static_cast<double>((all[i] - all[i - 1]) & 0xFFFFFFFFul));
  }
  const std::size_t most = MostFramesWithin(
      std::vector<unsigned long>(all.begin() + static_cast<std::ptrdiff_t>(from), all.end()),
      kSpanMs);
  // The frame among [first, last) least late by the nominal schedule.
  const auto punctual = [&](std::size_t first, std::size_t last) {
    std::size_t best = first;
    for (std::size_t i = first; i < last; ++i) {
      if (times[i] - i * kPeriodMs < times[best] - best * kPeriodMs) {
        best = i;
      }
    }
    return best;
  };
  double scheduleMs = 0;
  double scheduledFrames = 0;
  int runs = 0;
  for (std::size_t start = 0; start < times.size();) {
    std::size_t end = start + 1;
    while (end < times.size() && times[end] - times[end - 1] <= kLongestGapMs) {
      ++end;
    }
    if (end - start >= kShortestRun) {
      const std::size_t third = (end - start) / 3;
      const std::size_t early = punctual(start, start + third);
      const std::size_t late = punctual(end - third, end);
      scheduleMs += times[late] - times[early];
      scheduledFrames += static_cast<double>(late - early);
      ++runs;
    }
    start = end;
  }
  std::printf(
      "%zu frames in %.3f s (%.3f per second), %d runs, %.3f per second by the schedule over "
      "%.3f s, at most %zu in %lu ms\n",
      times.size(), times.back() / 1000, (times.size() - 1) * 1000.0 / times.back(), runs,
      scheduledFrames * 1000.0 / scheduleMs, scheduleMs / 1000, most, kSpanMs);
  EXPECT_LE(most, kMostInSpan) << "frames in " << kSpanMs << " ms";
}

// The prefix is made once, before the first test, and goes after the last.
//
// Everything the tests start (the X server, Wine's server, the games) runs
// ahead of the machine's other work, as a game in front of its player does:
// a busy machine would otherwise take frames away from the measure of the
// pacing. Where the test may not raise its priority it runs as it is.
class WineEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    constexpr int kAheadNice = -10;
    setpriority(PRIO_PROCESS, 0, kAheadNice);
    session_ = std::make_unique<wine::Session>();
  }
  void TearDown() override { session_.reset(); }

 private:
  std::unique_ptr<wine::Session> session_;
};

const auto* const environment = ::testing::AddGlobalTestEnvironment(new WineEnvironment);

}  // namespace
