#include <signal.h>
#include <sys/resource.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <thread>

#include "kit_fixture.h"
#include "platform/sdl/instance_lock.h"

namespace {

using Clock = std::chrono::steady_clock;

void PushKey(Uint32 type, SDL_Scancode key) {
  SDL_Event event{};
  event.type = type;
  event.key.keysym.scancode = key;
  event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
  ASSERT_EQ(SDL_PushEvent(&event), 1);
}

void PushWindowEvent(SDL_WindowEventID id) {
  SDL_Event event{};
  event.type = SDL_WINDOWEVENT;
  event.window.event = id;
  event.window.windowID = SDL_GetWindowID(kit::sdl::Window());
  ASSERT_EQ(SDL_PushEvent(&event), 1);
}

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
  EXPECT_EQ(std::count(keys.begin(), keys.end(), 1), 3);
  EXPECT_EQ(CheckHitKey(kScanEscape), 1);

  PushKey(SDL_KEYUP, SDL_SCANCODE_LEFT);
  ASSERT_EQ(ProcessMessage(), 0);
  ASSERT_EQ(GetHitKeyStateAll(keys.data()), 0);
  EXPECT_EQ(keys[kScanEscape], 0);
  EXPECT_EQ(keys[kScanLeft], 0);
  EXPECT_EQ(keys[0x7D], 1);
  EXPECT_EQ(CheckHitKey(kScanEscape), 0);
}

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
  for (const StopCase& c : cases) {
    Start();
    EXPECT_EQ(ProcessMessage(), 0) << c.name;
    c.stop();
    EXPECT_EQ(ProcessMessage(), -1) << c.name;
    EXPECT_EQ(ProcessMessage(), -1) << c.name;
    EXPECT_EQ(DxLib_End(), 0);
    EXPECT_EQ(kit::ExitStatus(), 0) << c.name;
  }
}

double ThreadCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_THREAD, &usage);
  return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
         (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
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
    const SDL_WindowEventID back = c.back;
    std::thread activator([back] {
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      PushWindowEvent(back);
    });
    const auto start = Clock::now();
    const int result = ProcessMessage();
    const auto waited = Clock::now() - start;
    activator.join();
    EXPECT_EQ(result, 0);
    EXPECT_GE(waited, std::chrono::milliseconds(250));
    DxLib_End();
  }
}

TEST_F(KitTest, ClosingAnInactiveWindowEndsTheWait) {
  Start();
  PushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
  std::thread closer([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    PushWindowEvent(SDL_WINDOWEVENT_CLOSE);
  });
  const double cpuBefore = ThreadCpuSeconds();
  EXPECT_EQ(ProcessMessage(), -1);
  closer.join();
  // The wait sleeps: far less CPU than the 100 ms it lasted.
  EXPECT_LT(ThreadCpuSeconds() - cpuBefore, 0.05);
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
  EXPECT_EQ(hookFrames, (std::vector<int>{0, 0}));
  // The same keys held anew are pressed anew.
  kit::HoldKeys({kScanRight});
  ASSERT_EQ(ProcessMessage(), 0);
  EXPECT_EQ(CheckHitKey(kScanRight), 1);
  // The default font size again.
  EXPECT_EQ(drawStar(), starAtStart);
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
  EXPECT_NE(draws(), first);
}

TEST_F(KitTest, GetRandIsUniformOverZeroToMaxInclusive) {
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
  std::exit(kit::ExitStatus());
}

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
