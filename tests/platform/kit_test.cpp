#include <signal.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <thread>

#include "kit_fixture.h"
#include "platform/sdl/instance_lock.h"

namespace {

using Clock = std::chrono::steady_clock;

// Only queues the event; the kit sees it at the next ProcessMessage. SDL_PushEvent returns 1 when
// the event was queued, 0 when a filter dropped it.
void PushKey(Uint32 type, SDL_Scancode key) {
  SDL_Event event{};
  event.type = type;
  event.key.keysym.scancode = key;
  event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
  ASSERT_EQ(SDL_PushEvent(&event), 1);
}

void PushWindowEvent(SDL_WindowEventID id, Uint32 windowId = SDL_GetWindowID(kit::sdl::Window())) {
  SDL_Event event{};
  event.type = SDL_WINDOWEVENT;
  event.window.event = id;
  event.window.windowID = windowId;
  ASSERT_EQ(SDL_PushEvent(&event), 1);
}

// A window event pushed from another thread once the kit has taken every
// event queued before it, and so has begun what they made it do. Whether it
// has been sent yet tells a wait that it ended from one that ended before.
class LaterWindowEvent {
 public:
  explicit LaterWindowEvent(SDL_WindowEventID id)
      : thread_([this, id, window = SDL_GetWindowID(kit::sdl::Window())] {
          const auto end = Clock::now() + std::chrono::seconds(10);
          while (SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0 &&
                 Clock::now() < end) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
          }
          sent_ = true;
          PushWindowEvent(id, window);
        }) {}
  ~LaterWindowEvent() { thread_.join(); }
  LaterWindowEvent(const LaterWindowEvent&) = delete;
  LaterWindowEvent& operator=(const LaterWindowEvent&) = delete;

  bool Sent() const { return sent_; }

 private:
  std::atomic<bool> sent_{false};
  std::thread thread_;
};

TEST_F(KitTest, OpensABlackResizableWindowTitledDxLib) {
  Start();
  int w = 0;
  int h = 0;
  SDL_GetWindowSize(kit::sdl::Window(), &w, &h);
  EXPECT_EQ(w, 640);
  EXPECT_EQ(h, 480);
  EXPECT_STREQ(SDL_GetWindowTitle(kit::sdl::Window()), "DxLib");
  const Uint32 flags = SDL_GetWindowFlags(kit::sdl::Window());
  // The picture scales to any size the player gives the window.
  EXPECT_NE(flags & SDL_WINDOW_RESIZABLE, 0u);
  EXPECT_EQ(flags & SDL_WINDOW_FULLSCREEN, 0u);
  const auto pixels = Pixels();
  EXPECT_TRUE(std::all_of(pixels.begin(), pixels.end(), [](Uint32 p) { return p == 0; }));
  EXPECT_EQ(SetDrawScreen(DX_SCREEN_BACK), 0);
  EXPECT_EQ(SetDrawScreen(-1), -1);
  EXPECT_EQ(kit::ExitStatus(), 0);
}

TEST_F(KitTest, KeyEventsReachTheSnapshotAsScanCodes) {
  Start();
  PushKey(SDL_KEYDOWN, SDL_SCANCODE_ESCAPE);  // a tap, over before the snapshot
  PushKey(SDL_KEYUP, SDL_SCANCODE_ESCAPE);
  PushKey(SDL_KEYDOWN, SDL_SCANCODE_LEFT);
  PushKey(SDL_KEYDOWN, SDL_SCANCODE_INTERNATIONAL3);
  ASSERT_EQ(ProcessMessage(), 0);
  std::array<char, 256> keys{};
  ASSERT_EQ(GetHitKeyStateAll(keys.data()), 0);
  EXPECT_EQ(keys[kScanEscape], 1);
  EXPECT_EQ(keys[kScanLeft], 1);
  EXPECT_EQ(keys[0x7D], 1);
  // Exactly the three keys pressed, so no event set a second code.
  EXPECT_EQ(std::count(keys.begin(), keys.end(), 1), 3);
  EXPECT_EQ(CheckHitKey(kScanEscape), 1);

  PushKey(SDL_KEYUP, SDL_SCANCODE_LEFT);
  ASSERT_EQ(ProcessMessage(), 0);
  ASSERT_EQ(GetHitKeyStateAll(keys.data()), 0);
  EXPECT_EQ(keys[kScanEscape], 0);
  EXPECT_EQ(keys[kScanLeft], 0);
  // This key was never released, so it stays down while the tap of Escape is gone.
  EXPECT_EQ(keys[0x7D], 1);
  EXPECT_EQ(CheckHitKey(kScanEscape), 0);
}

// A plain function pointer is enough, as the lambdas below capture nothing.
struct StopCase {
  const char* name;
  void (*stop)();
};

TEST_F(KitTest, ProcessMessageReportsTheEndOnceAndForAll) {
  const std::vector<StopCase> cases{
      {"window closed", [] { PushWindowEvent(SDL_WINDOWEVENT_CLOSE); }},
      {"quit",
       [] {
         SDL_Event quit{};
         quit.type = SDL_QUIT;
         SDL_PushEvent(&quit);
       }},
      {"SIGTERM", [] { raise(SIGTERM); }},
      {"SIGINT", [] { raise(SIGINT); }},
  };
  // Each way to stop gets a session of its own, which also shows that the end of one does not
  // carry over into the next. The signals are raised in this very process, so the test goes on
  // only because the kit handles them.
  for (const StopCase& c : cases) {
    Start();
    EXPECT_EQ(ProcessMessage(), 0) << c.name;
    c.stop();
    EXPECT_EQ(ProcessMessage(), -1) << c.name;
    // The first call has already taken the event, so this -1 must come from a remembered end.
    EXPECT_EQ(ProcessMessage(), -1) << c.name;
    EXPECT_EQ(DxLib_End(), 0);
    EXPECT_EQ(kit::ExitStatus(), 0) << c.name;
  }
}

TEST_F(KitTest, AnInactiveWindowHoldsTheLoopUntilItIsActiveAgain) {
  struct Case {
    SDL_WindowEventID away;
    SDL_WindowEventID back;
  };
  for (Case c : {Case{SDL_WINDOWEVENT_FOCUS_LOST, SDL_WINDOWEVENT_FOCUS_GAINED},
                 Case{SDL_WINDOWEVENT_MINIMIZED, SDL_WINDOWEVENT_RESTORED}}) {
    Start();
    PushWindowEvent(c.away);
    {
      const LaterWindowEvent back(c.back);
      EXPECT_EQ(ProcessMessage(), 0);
      EXPECT_TRUE(back.Sent()) << "the loop went on while the window was inactive";
    }
    DxLib_End();
  }
}

// Whether the thread sleeps meanwhile is for the real windows to show
// (tests/e2e): SDL's dummy driver has no way to wait for an event, and its
// SDL_WaitEventTimeout looks at the queue every millisecond instead, so the
// thread wakes a thousand times a second there however the kit waits.
TEST_F(KitTest, ClosingAnInactiveWindowEndsTheWait) {
  Start();
  PushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
  const LaterWindowEvent close(SDL_WINDOWEVENT_CLOSE);
  EXPECT_EQ(ProcessMessage(), -1);
}

TEST_F(KitTest, ASecondInstanceIsRefusedWithoutFailingOrOpeningAWindow) {
  kit::sdl::InstanceLock first;
  ASSERT_EQ(first.Acquire(LockName(), kit::sdl::DisplayToOpen()),
            kit::sdl::InstanceLock::Result::Acquired);
  EXPECT_EQ(DxLib_Init(), -1);
  EXPECT_EQ(kit::sdl::Window(), nullptr);
  EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);
  EXPECT_EQ(kit::ExitStatus(), 0);
  first.Release();
  EXPECT_EQ(DxLib_Init(), 0);
}

// Every value of a session starts afresh with the next DxLib_Init, whatever
// the session before it left behind.
TEST_F(KitTest, ASecondStartBeginsFromTheSameValuesAsTheFirst) {
  const auto drawStar = [] {
    EXPECT_EQ(ClearDrawScreen(), 0);
    EXPECT_EQ(DrawString(100, 100, "★", GetColor(255, 255, 255)), 0);
    return Pixels();
  };
  std::vector<int> hookFrames;
  // Set before the first start and left in place across DxLib_End, so the hook records frames of
  // both sessions.
  kit::SetFrameHooks({[&hookFrames](int frame) { hookFrames.push_back(frame); }, {}, {}});
  Start();
  const std::vector<Uint32> starAtStart = drawStar();
  PushKey(SDL_KEYDOWN, SDL_SCANCODE_LEFT);
  kit::HoldKeys({kScanRight});
  ASSERT_EQ(ProcessMessage(), 0);
  ASSERT_EQ(CheckHitKey(kScanLeft), 1);
  ASSERT_EQ(CheckHitKey(kScanRight), 1);
  ASSERT_EQ(SetFontSize(32), 0);
  PushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
  // Closing also keeps the next ProcessMessage from waiting for the lost focus to return.
  kit::RequestClose();
  ASSERT_EQ(ProcessMessage(), -1);
  ASSERT_EQ(DxLib_End(), 0);

  Start();
  std::array<char, 256> keys{};
  ASSERT_EQ(GetHitKeyStateAll(keys.data()), 0);
  EXPECT_EQ(std::count(keys.begin(), keys.end(), 1), 0);
  EXPECT_EQ(CheckHitKey(kScanLeft), 0);
  // Not closed, and active: the first frame returns at once.
  EXPECT_EQ(ProcessMessage(), 0);
  // One 0 from each session: the frame count starts again, and the call that reported the close
  // ran no hook.
  EXPECT_EQ(hookFrames, (std::vector<int>{0, 0}));
  // The same keys held anew are pressed anew.
  kit::HoldKeys({kScanRight});
  ASSERT_EQ(ProcessMessage(), 0);
  EXPECT_EQ(CheckHitKey(kScanRight), 1);
  // The default font size again.
  EXPECT_EQ(drawStar(), starAtStart);
  // The hook refers to the local hookFrames, so it must be gone before the test returns.
  kit::SetFrameHooks({});
}

// Two games started moments apart have different falls.
TEST_F(KitTest, StartsAFewMillisecondsApartGiveDifferentRandomNumbers) {
  const auto draws = [this] {
    Start();
    std::vector<int> values;
    for (int i = 0; i < 16; ++i) {
      values.push_back(GetRand(1'000'000));
    }
    DxLib_End();
    return values;
  };
  const std::vector<int> first = draws();
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  // Sixteen draws from about a million values agree by chance practically never, so equality would
  // mean the same seed.
  EXPECT_NE(draws(), first);
}

TEST_F(KitTest, GetRandIsUniformOverZeroToMaxInclusive) {
  // A seed of the test's own, the same draws in every run. Each count is
  // 2000 draws expected, give or take some 40 (one standard deviation): a
  // fair draw lands within 200 of it for all but about one seed in 10,000.
  struct SeedFixed {
    SeedFixed() { kit::FixRandomSeed(20240611u); }
    ~SeedFixed() { kit::FixRandomSeed(std::nullopt); }
  } seedFixed;
  Start();
  for (int max : {3, 18}) {
    std::vector<int> seen(max + 1);
    const int draws = 2000 * (max + 1);
    for (int i = 0; i < draws; ++i) {
      const int value = GetRand(max);
      ASSERT_GE(value, 0);
      ASSERT_LE(value, max);
      ++seen[value];
    }
    for (int value = 0; value <= max; ++value) {
      EXPECT_NEAR(seen[value], 2000, 200) << "GetRand(" << max << ") gave " << value;
    }
  }
  EXPECT_EQ(GetRand(0), 0);
  EXPECT_EQ(GetRand(-5), 0);
}

TEST_F(KitTest, CallsBeforeStartFail) {
  char keys[256];
  EXPECT_EQ(ScreenFlip(), -1);
  EXPECT_EQ(ProcessMessage(), -1);
  EXPECT_EQ(ClearDrawScreen(), -1);
  EXPECT_EQ(SetDrawScreen(DX_SCREEN_BACK), -1);
  EXPECT_EQ(GetHitKeyStateAll(keys), -1);
  EXPECT_EQ(DrawString(0, 0, "a", GetColor(255, 255, 255)), -1);
}

// A failed start names its cause on one line and exits with status 1.
void StartAndExit() {
  ChangeWindowMode(TRUE);
  DxLib_Init();
  // DxLib_Init's result is not needed, as the exit status carries the outcome to the test.
  std::exit(kit::ExitStatus());
}

// EXPECT_EXIT runs the block in a child process, so its environment changes and its exit leave the
// other tests alone. The pattern is anchored at both ends and admits a single newline, so a second
// line of output fails.
TEST_F(KitTest, WithoutADisplayTheStartFailsWithOneLine) {
  EXPECT_EXIT(
      {
        setenv("SDL_VIDEODRIVER", "x11", 1);
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        StartAndExit();
      },
      ::testing::ExitedWithCode(1), "^minigame: cannot open the display [^\n]*xvfb[^\n]*\n$");
}

}  // namespace
