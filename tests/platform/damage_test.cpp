// Only what changed is drawn and sent: the damage. Whatever a frame draws,
// the picture, and what the window is sent of it, must come out byte for
// byte as a clear and redraw of the whole picture makes them (the kit with
// damage tracking off).
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "game/state.h"
#include "key_script.h"
#include "kit_fixture.h"
#include "platform/core/draw/damage.h"
#include "platform/core/draw/picture.h"
#include "present_probe.h"
#include "server_pixels.h"
#include "shared/loop_state.h"
#include "xvfb_server.h"

namespace {

using kit::PixelRect;

std::vector<PixelRect> Sorted(std::span<const PixelRect> rects) {
  std::vector<PixelRect> sorted(rects.begin(), rects.end());
  std::sort(sorted.begin(), sorted.end(), [](const PixelRect& a, const PixelRect& b) {
    return std::tie(a.top, a.left, a.bottom, a.right) < std::tie(b.top, b.left, b.bottom, b.right);
  });
  return sorted;
}

TEST(Damage, MergesNeighboursAndKeepsAFewRectangles) {
  struct Case {
    const char* name;
    std::vector<PixelRect> added;
    std::vector<PixelRect> expected;
  };
  std::vector<PixelRect> scattered;  // one more than the cap, far apart
  for (int i = 0; i <= kit::Damage::kMaxRects; ++i) {
    scattered.push_back({i * 60, i * 40, i * 60 + 10, i * 40 + 10});
  }
  const Case cases[] = {
      {"cut to the picture",
       {{-10, -10, 5, 5}, {630, 470, 700, 500}},
       {{0, 0, 5, 5}, {630, 470, 640, 480}}},
      {"empty and outside add nothing", {{5, 5, 5, 9}, {700, 0, 800, 10}}, {}},
      {"apart stay apart",
       {{0, 0, 10, 10}, {100, 100, 110, 110}},
       {{0, 0, 10, 10}, {100, 100, 110, 110}}},
      {"within the gap merge",
       {{0, 0, 10, 10}, {10 + kit::Damage::kMergeGapPx, 0, 30, 10}},
       {{0, 0, 30, 10}}},
      {"just past the gap stay",
       {{0, 0, 10, 10}, {11 + kit::Damage::kMergeGapPx, 0, 30, 10}},
       {{0, 0, 10, 10}, {11 + kit::Damage::kMergeGapPx, 0, 30, 10}}},
      {"a bridge merges all three",
       {{0, 0, 10, 10}, {40, 0, 50, 10}, {12, 0, 38, 10}},
       {{0, 0, 50, 10}}},
      {"a merged rectangle meets another",
       {{0, 20, 10, 30}, {70, 0, 80, 10}, {0, 0, 64, 12}},
       {{0, 0, 80, 30}}},
      {"past the cap: one bounding rectangle",
       scattered,
       {{0, 0, kit::Damage::kMaxRects * 60 + 10, kit::Damage::kMaxRects * 40 + 10}}},
  };
  for (const Case& c : cases) {
    kit::Damage damage;
    for (const PixelRect& rect : c.added) {
      damage.Add(rect);
    }
    EXPECT_EQ(Sorted(damage.Rects()), Sorted(c.expected)) << c.name;
  }
}

// --- Pictures and digests -------------------------------------------------

std::size_t Digest(const std::uint32_t* pixels, int widthPx, int heightPx, int pitchPx) {
  std::size_t digest = 0;
  for (int y = 0; y < heightPx; ++y) {
    const auto* row =
        reinterpret_cast<const char*>(pixels + static_cast<std::ptrdiff_t>(y) * pitchPx);
    digest = digest * 31 + std::hash<std::string_view>{}(std::string_view(row, widthPx * 4u));
  }
  return digest;
}

std::size_t Digest(const kit::Picture& picture) {
  return Digest(picture.pixels, kScreenWidthPx, kScreenHeightPx, picture.pitchPx);
}

// What the window was sent, kept from the damage alone: each frame only
// the rectangles the host was asked to send are taken from the picture.
struct SentPicture {
  std::vector<std::uint32_t> pixels =
      std::vector<std::uint32_t>(static_cast<std::size_t>(kScreenWidthPx) * kScreenHeightPx);
  long long sentPx = 0;

  void Take(const kit::Picture& picture, std::span<const PixelRect> damage) {
    for (const PixelRect& rect : damage) {
      for (int y = rect.top; y < rect.bottom; ++y) {
        std::copy(picture.Row(y) + rect.left, picture.Row(y) + rect.right,
                  pixels.data() + static_cast<std::ptrdiff_t>(y) * kScreenWidthPx + rect.left);
      }
      sentPx += static_cast<long long>(rect.right - rect.left) * (rect.bottom - rect.top);
    }
  }
  bool Equals(const kit::Picture& picture) const {
    for (int y = 0; y < kScreenHeightPx; ++y) {
      if (!std::equal(picture.Row(y), picture.Row(y) + kScreenWidthPx,
                      pixels.data() + static_cast<std::ptrdiff_t>(y) * kScreenWidthPx)) {
        return false;
      }
    }
    return true;
  }
};

// --- Frames drawn by hand --------------------------------------------------

// Frames with the cases a comparison of calls can get wrong: the same
// calls in another order over each other, a call left out that uncovers
// what was under it, part of the picture cleared over text, a frame that
// does not clear, and frames equal to the last.
const std::vector<std::function<void()>>& HandFrames() {
  static const std::vector<std::function<void()>> frames = [] {
    const unsigned white = GetColor(255, 255, 255);
    const unsigned black = GetColor(0, 0, 0);
    const auto base = [=] {
      ClearDrawScreen();
      SetFontSize(16);
      DrawString(0, 0, "スコア:10", white);
      DrawString(100, 400, "★", GetColor(255, 255, 0));
    };
    const auto overEachOther = [=](unsigned first, unsigned second) {
      return [=] {
        base();
        DrawString(100, 150, "SCORE:10", first);
        DrawString(100, 150, "SCORE:10", second);
      };
    };
    return std::vector<std::function<void()>>{
        base,
        base,
        overEachOther(white, black),  // drawn black over its white copy
        overEachOther(black, white),  // the same calls, the other way round
        [=] {
          base();
          DrawString(104, 150, "SCORE:10", white);  // moved a little, overlapping itself
        },
        [=] {
          ClearDrawScreen();
          DrawString(100, 400, "★", GetColor(255, 255, 0));  // the score left out
        },
        [=] {
          base();
          const KitRect box{0, 0, 40, 10};
          ClearDrawScreen(&box);  // a black box over the top of the score
        },
        [=] { DrawString(300, 300, "GAME OVER!", white); },  // no clear: drawn over the last frame
        [=] { DrawString(300, 300, "GAME OVER!", white); },
        base,
        [] { ClearDrawScreen(); },
        [] {},  // nothing at all
        base,
    };
  }();
  return frames;
}

struct DrawnFrame {
  std::size_t picture;
  bool sentIsPicture;
  std::vector<PixelRect> damage;
};

std::vector<DrawnFrame> DrawByHand(bool trackDamage) {
  kit::SetDamageTracking(trackDamage);
  SentPicture sent;
  sent.Take(kit::BackBufferSoFar(), std::span(&kit::kWholePicture, 1));  // shown already
  std::vector<DrawnFrame> drawn;
  for (const auto& frame : HandFrames()) {
    frame();
    EXPECT_EQ(ScreenFlip(), 0);
    const kit::Picture picture = kit::BackBufferSoFar();
    sent.Take(picture, kit::LastDamage());
    drawn.push_back({Digest(picture), sent.Equals(picture), Sorted(kit::LastDamage())});
  }
  kit::SetDamageTracking(true);
  return drawn;
}

TEST_F(KitTest, EveryOrderAndOverlapShowsAsAWholeRedrawWould) {
  Start();
  kit::SetPacing(false);
  const std::vector<DrawnFrame> whole = DrawByHand(false);
  const std::vector<DrawnFrame> damaged = DrawByHand(true);
  ASSERT_EQ(damaged.size(), whole.size());
  for (std::size_t i = 0; i < whole.size(); ++i) {
    SCOPED_TRACE("frame " + std::to_string(i));
    EXPECT_EQ(damaged[i].picture, whole[i].picture);
    EXPECT_TRUE(damaged[i].sentIsPicture);
    EXPECT_EQ(whole[i].damage, std::vector<PixelRect>{kit::kWholePicture});
  }
  // A frame equal to the last one, or drawing nothing, sends nothing; one
  // that draws over the last without clearing sends what it drew; the
  // frame after that one is compared with nothing and sent whole; the
  // others send only a part.
  for (std::size_t i : {1, 11}) {
    EXPECT_TRUE(damaged[i].damage.empty()) << "frame " << i;
  }
  for (std::size_t i : {2, 3, 4, 5, 6, 7, 8, 10, 12}) {
    ASSERT_FALSE(damaged[i].damage.empty()) << "frame " << i;
    EXPECT_NE(damaged[i].damage.front(), kit::kWholePicture) << "frame " << i;
  }
  EXPECT_EQ(damaged[9].damage, std::vector<PixelRect>{kit::kWholePicture});
  kit::SetPacing(true);
}

// What the window system sends when a window was uncovered.
int PushExposed() {
  SDL_Event exposed{};
  exposed.type = SDL_WINDOWEVENT;
  exposed.window.event = SDL_WINDOWEVENT_EXPOSED;
  exposed.window.windowID = SDL_GetWindowID(kit::sdl::Window());
  return SDL_PushEvent(&exposed);
}

// A caller drawing into the back buffer itself, and a lost canvas, give a
// frame shown whole; after them the damage is small again.
TEST_F(KitTest, DrawingInTheBackBufferOrALostCanvasShowsTheWholePicture) {
  Start();
  kit::SetPacing(false);
  const auto frame = [] {
    ClearDrawScreen();
    SetFontSize(16);
    DrawString(10, 10, "●", GetColor(255, 0, 0));
  };
  frame();
  ASSERT_EQ(ScreenFlip(), 0);
  frame();
  Plot(5, 5, 1, 2, 3);
  ASSERT_EQ(ScreenFlip(), 0);
  EXPECT_EQ(Sorted(kit::LastDamage()), std::vector<PixelRect>{kit::kWholePicture});
  EXPECT_EQ(Pixels()[5 * kScreenWidthPx + 5], 0x010203u);
  frame();
  ASSERT_EQ(ScreenFlip(), 0);
  EXPECT_EQ(Sorted(kit::LastDamage()), std::vector<PixelRect>{kit::kWholePicture});
  frame();
  ASSERT_EQ(ScreenFlip(), 0);
  EXPECT_TRUE(kit::LastDamage().empty());

  SDL_SetWindowSize(kit::sdl::Window(), 1280, 960);
  ASSERT_EQ(ProcessMessage(), 0);
  frame();
  ASSERT_EQ(ScreenFlip(), 0);
  EXPECT_EQ(Sorted(kit::LastDamage()), std::vector<PixelRect>{kit::kWholePicture});

  ASSERT_EQ(PushExposed(), 1);
  ASSERT_EQ(ProcessMessage(), 0);
  frame();
  ASSERT_EQ(ScreenFlip(), 0);
  EXPECT_EQ(Sorted(kit::LastDamage()), std::vector<PixelRect>{kit::kWholePicture});
  kit::SetPacing(true);
}

// --- The game ----------------------------------------------------------------

constexpr unsigned kSeed = 1;

keyscript::KeyChanges ReplayKeys() {
  std::string error;
  const auto keys = keyscript::Read(std::string(REPLAY_DIR) + "/replay.keys", &error);
  EXPECT_TRUE(keys.has_value()) << error;
  return keys.value_or(keyscript::KeyChanges{});
}

// Random keys through every screen: the menu's cursor, Enter into the game
// or the tutorial, moves, and now and then Esc back to the menu.
keyscript::KeyChanges RandomKeys(unsigned seed, int frames) {
  std::mt19937 random(seed);
  const int keys[] = {kScanUp, kScanDown, kScanLeft, kScanRight, kScanReturn, kScanEscape};
  const int weights[] = {3, 3, 8, 8, 4, 1};
  std::discrete_distribution<int> which(std::begin(weights), std::end(weights));
  std::uniform_int_distribution<int> hold(1, 30);
  keyscript::KeyChanges changes;
  for (int frame = 0; frame < frames; frame += hold(random)) {
    changes[frame] = random() % 3 == 0 ? std::vector<int>{} : std::vector<int>{keys[which(random)]};
  }
  return changes;
}

struct GameRun {
  std::vector<std::size_t> pictures;  // each one shown, from frame -1 on
  int wrongSent = 0;                  // frames whose sent picture differed
  int wrongWindow = 0;                // frames whose window differed
  int firstWrong = -1;
  int lastWrong = -1;
  long long sentPx = 0;
};

// The window surface's pixels against the picture scaled as a whole.
bool WindowShowsScaled(const kit::Picture& picture, std::vector<std::uint32_t>& scaled) {
  SDL_Surface* surface = SDL_GetWindowSurface(kit::sdl::Window());
  if (surface == nullptr || surface->format->BytesPerPixel != 4) {
    return false;
  }
  const int pitchPx = surface->pitch / 4;
  scaled.resize(static_cast<std::size_t>(surface->w) * surface->h);
  kit::ScaleInto(picture, scaled.data(), surface->w, surface->h, surface->w,
                 kit::PlacementIn(surface->w, surface->h));
  const auto* shown = static_cast<const std::uint32_t*>(surface->pixels);
  return Digest(shown, surface->w, surface->h, pitchPx) ==
         Digest(scaled.data(), surface->w, surface->h, surface->w);
}

// The window as the X server holds it against the picture scaled as a
// whole.
bool ServerShowsScaled(const kit::Picture& picture, std::vector<std::uint32_t>& scaled) {
  int width = 0;
  int height = 0;
  SDL_GetWindowSizeInPixels(kit::sdl::Window(), &width, &height);
  const std::vector<std::uint32_t> shown = ServerPixels(kit::sdl::Window(), width, height);
  scaled.resize(static_cast<std::size_t>(width) * height);
  kit::ScaleInto(picture, scaled.data(), width, height, width, kit::PlacementIn(width, height));
  const kit::PixelLayout& layout = picture.layout;
  const std::uint32_t colour =
      0xFFu << layout.redShift | 0xFFu << layout.greenShift | 0xFFu << layout.blueShift;
  return shown.size() == scaled.size() &&
         std::equal(shown.begin(), shown.end(), scaled.begin(),
                    [&](std::uint32_t a, std::uint32_t b) { return a == (b & colour); });
}

// Which copy of the picture each frame is checked in, beside what was sent.
enum class Shown {
  InThePicture,  // the window's surface is the picture itself, or nothing else holds it
  OnTheSurface,  // scaled into the window's surface
  OnTheServer,   // in the X server's window
};

// Plays the program through WinMain with the keys, in a window of the
// given size, and keeps every frame's picture; with the damage, checks
// each frame what was sent and what the window (or the OpenGL path's
// frame) holds.
GameRun Play(const keyscript::KeyChanges& keys, int lastFrame, bool trackDamage, int windowWidthPx,
             Shown shown, const std::vector<std::size_t>* openGlFrames = nullptr,
             const std::function<void(int frame)>& beforeEvents = nullptr) {
  screen = Screen::Menu;
  game = GameState{};
  KeyHoldFrames = {};
  kit::SetDamageTracking(trackDamage);
  kit::FixRandomSeed(kSeed);
  kit::SetPacing(false);
  GameRun run;
  SentPicture sent;
  std::vector<std::uint32_t> scaled;
  const auto wrong = [&run](int& count, int frame) {
    ++count;
    if (run.firstWrong < 0) {
      run.firstWrong = frame;
    }
    run.lastWrong = frame;
  };
  if (openGlFrames != nullptr) {
    present_probe::beforePresent = [&](const std::vector<Uint32>& frame) {
      const std::size_t at = run.pictures.size();
      if (at < openGlFrames->size() &&
          (frame.empty() || Digest(frame.data(), kScreenWidthPx, kScreenHeightPx, kScreenWidthPx) !=
                                (*openGlFrames)[at])) {
        wrong(run.wrongWindow, static_cast<int>(at) - 1);
      }
    };
  }
  const auto play =
      kit::PlayKeys(lastFrame, [&](int frame) { return keyscript::KeysAt(keys, frame); });
  kit::SetFrameHooks({
      .beforeEvents =
          [&](int frame) {
            if (frame == 0 && windowWidthPx != kScreenWidthPx) {
              SDL_SetWindowSize(kit::sdl::Window(), windowWidthPx, windowWidthPx * 3 / 4);
            }
            if (beforeEvents) {
              beforeEvents(frame);
            }
            play(frame);
          },
      .beforePresent = nullptr,
      .afterPresent =
          [&](int frame) {
            const kit::Picture picture = kit::BackBufferSoFar();
            run.pictures.push_back(Digest(picture));
            if (!trackDamage) {
              return;
            }
            sent.Take(picture, kit::LastDamage());
            if (!sent.Equals(picture)) {
              wrong(run.wrongSent, frame);
            }
            if ((shown == Shown::OnTheSurface && !WindowShowsScaled(picture, scaled)) ||
                (shown == Shown::OnTheServer && !ServerShowsScaled(picture, scaled))) {
              wrong(run.wrongWindow, frame);
            }
          },
  });
  EXPECT_EQ(WinMain(nullptr, nullptr, nullptr, 0), 0);
  kit::SetFrameHooks({});
  present_probe::beforePresent = nullptr;
  kit::SetDamageTracking(true);
  kit::SetPacing(true);
  kit::FixRandomSeed(std::nullopt);
  run.sentPx = sent.sentPx;
  return run;
}

void ExpectShownAsAWholeRedraw(const keyscript::KeyChanges& keys, int lastFrame, int windowWidthPx,
                               Shown shown) {
  const GameRun whole = Play(keys, lastFrame, false, windowWidthPx, Shown::InThePicture);
  const GameRun damaged = Play(keys, lastFrame, true, windowWidthPx, shown);
  ASSERT_EQ(damaged.pictures.size(), whole.pictures.size());
  int wrongPictures = 0;
  for (std::size_t i = 0; i < whole.pictures.size(); ++i) {
    wrongPictures += damaged.pictures[i] != whole.pictures[i];
  }
  EXPECT_EQ(wrongPictures, 0);
  EXPECT_EQ(damaged.wrongSent, 0) << "first at frame " << damaged.firstWrong;
  EXPECT_EQ(damaged.wrongWindow, 0) << "first at frame " << damaged.firstWrong;
  // Far less than whole frames went out: the game changes a few glyphs a
  // frame.
  const long long wholePx = static_cast<long long>(kScreenWidthPx) * kScreenHeightPx;
  const double framesSent = static_cast<double>(damaged.sentPx) / wholePx;
  std::printf("sent %.1f whole pictures' pixels in %zu frames\n", framesSent,
              damaged.pictures.size());
  EXPECT_LT(framesSent, 0.05 * static_cast<double>(damaged.pictures.size()));
}

TEST_F(KitTest, TheReplayShowsAsAWholeRedrawWould) {
  const keyscript::KeyChanges keys = ReplayKeys();
  ExpectShownAsAWholeRedraw(keys, keys.rbegin()->first + 60, kScreenWidthPx, Shown::InThePicture);
}

TEST_F(KitTest, RandomKeysOnEveryScreenShowAsAWholeRedrawWouldAtEveryFactor) {
  // Fewer frames scaled: every one compares the whole window.
  for (const auto& [widthPx, frames] : {std::pair{640, 3000}, {1280, 500}, {1920, 400}}) {
    SCOPED_TRACE(std::to_string(widthPx) + " wide");
    ExpectShownAsAWholeRedraw(
        RandomKeys(widthPx, frames), frames, widthPx,
        widthPx == kScreenWidthPx ? Shown::InThePicture : Shown::OnTheSurface);
  }
}

// On X11 the kit shows the pictures itself: the X server's window must hold
// every frame whole, at the picture's size, centred between black bars and
// scaled (x 2, x 3), whether the server draws them from their lists
// (RENDER), reads their pixels from shared memory or has neither. (What the
// game is given of the keys here depends on the window's focus, which the X
// server decides, so the pictures are those of this run.)
TEST_F(KitTest, EveryFrameReachesTheXServerWholeInARealWindow) {
  struct Case {
    const char* name;
    std::vector<std::string> serverOptions;
    kit::sdl::X11Pictures path;
  };
  for (const Case& c :
       {Case{"RENDER", {}, kit::sdl::X11Pictures::DrawnOnTheServer},
        Case{"MIT-SHM, no RENDER", {"-extension", "RENDER"}, kit::sdl::X11Pictures::SharedMemory},
        Case{"neither",
             {"-extension", "MIT-SHM", "-extension", "RENDER"},
             kit::sdl::X11Pictures::InTheRequests}}) {
    SCOPED_TRACE(c.name);
    // Room for the window three times the picture where it stands: the
    // server reads back only a window wholly on its screen.
    XvfbServer server("3200x2400x24", c.serverOptions);
    ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
    server.UseForTheKit();
    for (const auto& [widthPx, frames] :
         {std::pair{640, 600}, {1000, 150}, {1280, 300}, {1920, 150}}) {
      SCOPED_TRACE(std::to_string(widthPx) + " wide");
      kit::sdl::X11Pictures path = kit::sdl::X11Pictures::NotThroughTheLink;
      const GameRun run =
          Play(RandomKeys(widthPx, frames), frames, true, widthPx, Shown::OnTheServer, nullptr,
               [&](int) { path = kit::sdl::HowPicturesReachX11(); });
      EXPECT_EQ(path, c.path);
      EXPECT_GT(run.pictures.size(), static_cast<std::size_t>(frames));  // the game played on
      EXPECT_EQ(run.wrongSent, 0) << "first at frame " << run.firstWrong;
      EXPECT_EQ(run.wrongWindow, 0) << "first at frame " << run.firstWrong;
    }
  }
}

// Where the frame's list is not the whole picture (a caller drew in the
// back buffer itself) the server cannot draw it: that frame goes as
// pixels, whole, and the next one from its list again.
TEST_F(KitTest, AFrameTheListDoesNotSayWholeReachesTheServerAsPixelsInARealWindow) {
  XvfbServer server("800x600x24");
  ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
  server.UseForTheKit();
  Start();
  kit::SetPacing(false);
  ASSERT_EQ(kit::sdl::HowPicturesReachX11(), kit::sdl::X11Pictures::DrawnOnTheServer);
  const auto frame = [] {
    ClearDrawScreen();
    SetFontSize(16);
    DrawString(10, 10, "●", GetColor(255, 0, 0));
  };
  const auto server_at = [](int x, int y) {
    return ServerPixels(kit::sdl::Window(), kScreenWidthPx, kScreenHeightPx)
        .at(static_cast<std::size_t>(y) * kScreenWidthPx + x);
  };
  frame();
  ASSERT_EQ(ScreenFlip(), 0);
  frame();
  Plot(300, 300, 1, 2, 3);
  ASSERT_EQ(ScreenFlip(), 0);
  EXPECT_EQ(server_at(300, 300), Pixels()[300 * kScreenWidthPx + 300]);
  EXPECT_NE(server_at(300, 300), 0u);
  frame();
  ASSERT_EQ(ScreenFlip(), 0);
  EXPECT_EQ(server_at(300, 300), 0u);
  EXPECT_EQ(kit::sdl::HowPicturesReachX11(), kit::sdl::X11Pictures::DrawnOnTheServer);
  kit::SetPacing(true);
  DxLib_End();  // before its X server goes
}

// A server that stops honouring the shared memory refuses the next shared
// put, and one that lets go of what the link draws on refuses the next
// drawing request: that frame is lost, and the next, once the refusal is
// read, is shown whole as pixels (through the requests, or from shared
// memory where the server still reads it). The game plays on and says so
// once.
TEST_F(KitTest, ARefusedRequestIsFollowedByAWholeFrameOfPixelsInARealWindow) {
  struct Case {
    const char* name;
    std::vector<std::string> serverOptions;
    void (*refuse)();
    kit::sdl::X11Pictures before;
    kit::sdl::X11Pictures after;
    const char* said;
  };
  for (const Case& c : {
           Case{"a shared put",
                {"-extension", "RENDER"},
                kit::sdl::DetachSharedMemoryOnTheServer,
                kit::sdl::X11Pictures::SharedMemory,
                kit::sdl::X11Pictures::InTheRequests,
                "minigame: the X server refused the picture in shared memory; it goes through "
                "the connection from now on\n"},
           Case{"a drawing request",
                {},
                kit::sdl::LoseTheDrawingOnTheServer,
                kit::sdl::X11Pictures::DrawnOnTheServer,
                kit::sdl::X11Pictures::SharedMemory,
                "minigame: the X server refused to draw the picture; it goes as pixels from now "
                "on\n"},
       }) {
    SCOPED_TRACE(c.name);
    XvfbServer server("2000x1600x24", c.serverOptions);
    ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
    server.UseForTheKit();
    constexpr int kRefusedFrame = 100;
    constexpr int kFrames = 300;
    std::vector<kit::sdl::X11Pictures> paths;
    testing::internal::CaptureStderr();
    const GameRun run = Play(RandomKeys(640, kFrames), kFrames, true, 640, Shown::OnTheServer,
                             nullptr, [&](int frame) {
                               paths.push_back(kit::sdl::HowPicturesReachX11());
                               if (frame == kRefusedFrame) {
                                 c.refuse();
                                 PushExposed();  // the next frame is a whole one
                               }
                             });
    const std::string said = testing::internal::GetCapturedStderr();
    ASSERT_GT(paths.size(), static_cast<std::size_t>(kRefusedFrame));
    EXPECT_EQ(paths[kRefusedFrame], c.before);
    EXPECT_EQ(paths.back(), c.after);
    EXPECT_EQ(said, c.said);
    EXPECT_GT(run.pictures.size(), static_cast<std::size_t>(kFrames));
    // The frame that found out sends nothing, and the canvas it moved to
    // holds nothing of it.
    EXPECT_LE(run.wrongSent, 1);
    // That frame and the one refused; every other one whole.
    EXPECT_LE(run.wrongWindow, 2);
    EXPECT_GE(run.firstWrong, kRefusedFrame);
    EXPECT_EQ(run.lastWrong - run.firstWrong, run.wrongWindow - 1);
  }
}

// A refusal may come back only after its frame was shown. On a screen that
// stands still, the next frame finds it and is lost, and the one after it
// comes at once, shown whole, rather than the kit sleeping until an event
// comes with the lost picture up.
TEST_F(KitTest, APictureLostToALateRefusalOnAStillScreenIsReplacedAtOnceInARealWindow) {
  XvfbServer server("800x600x24");
  ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
  server.UseForTheKit();
  testing::internal::CaptureStderr();
  Start();
  ASSERT_EQ(kit::sdl::HowPicturesReachX11(), kit::sdl::X11Pictures::DrawnOnTheServer);
  const auto frame = [](const char* text, bool still) {
    ASSERT_EQ(ProcessMessage(), 0);
    ASSERT_EQ(ClearDrawScreen(), 0);
    SetFontSize(16);
    DrawString(10, 10, text, GetColor(255, 255, 255));
    ASSERT_EQ(SetStillScreenFlag(still ? TRUE : FALSE), 0);
    ASSERT_EQ(ScreenFlip(), 0);
  };
  const auto serverPixels = [] {
    return ServerPixels(kit::sdl::Window(), kScreenWidthPx, kScreenHeightPx);
  };
  // The window's first events have the first frames shown whole.
  for (int settled = 0; settled < 30; ++settled) {
    frame("A", false);
    if (kit::LastDamage().empty()) {
      break;
    }
  }
  ASSERT_TRUE(kit::LastDamage().empty()) << "the picture never stood";

  // The last frame that draws something new: the server lets go of what it
  // draws on first, and refuses the frame's requests in an answer the
  // game's connection reads after the frame was shown.
  kit::sdl::LoseTheDrawingOnTheServer();
  frame("B", true);
  EXPECT_FALSE(kit::WaitsForEvents()) << "a new picture";
  serverPixels();  // a round trip on that connection: the refusal is read

  frame("B", true);  // nothing new: the refusal is found, and this frame lost
  EXPECT_FALSE(kit::WaitsForEvents()) << "the lost picture would stay up until an event";
  frame("B", true);
  EXPECT_TRUE(IsWholePicture(kit::LastDamage()));
  EXPECT_EQ(kit::sdl::HowPicturesReachX11(), kit::sdl::X11Pictures::SharedMemory);
  EXPECT_EQ(serverPixels(), Pixels());
  frame("B", true);  // shown, and standing still again
  EXPECT_TRUE(kit::WaitsForEvents());
  DxLib_End();  // before its X server goes
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "minigame: the X server refused to draw the picture; it goes as pixels from now on\n");
}

// The OpenGL path uploads only the damage into its texture: every frame it
// presents must still be the whole picture.
TEST_F(KitTest, RandomKeysShowAsAWholeRedrawWouldOnOpenGl) {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  setenv("SDL_RENDER_DRIVER", "opengl", 1);
  const keyscript::KeyChanges keys = RandomKeys(7, 1200);
  const GameRun whole = Play(keys, 1200, false, kScreenWidthPx, Shown::InThePicture);
  const GameRun damaged =
      Play(keys, 1200, true, kScreenWidthPx, Shown::InThePicture, &whole.pictures);
  unsetenv("SDL_RENDER_DRIVER");
  EXPECT_EQ(damaged.pictures, whole.pictures);
  EXPECT_EQ(damaged.wrongSent, 0);
  EXPECT_EQ(damaged.wrongWindow, 0) << "first at frame " << damaged.firstWrong;
}

}  // namespace
