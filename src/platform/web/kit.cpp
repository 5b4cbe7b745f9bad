// The kit's operations in the browser: the back buffer in memory, shown on
// the page's canvas; the keyboard from the page's key events; the frame
// clock from animation frames. The game's loop blocks as on the desktop:
// ScreenFlip and ProcessMessage hand the page's thread back to the browser
// while they wait (Asyncify) and resume the loop where it stood.
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <random>
#include <set>

#include "platform/core/frame_pacer.h"
#include "platform/core/keyboard.h"
#include "platform/core/text_rules.h"
#include "platform/game_kit.h"
#include "platform/web/back_buffer.h"
#include "platform/web/browser.h"
#include "platform/web/key_map.h"
#include "platform/web/kit_internal.h"
#include "platform/web/random.h"

namespace kit {
namespace {

constexpr std::uint32_t kFramesPerSecond = 60;
constexpr int kDefaultFontSizePx = 16;
// The pacer counts microseconds of the page's clock.
constexpr std::uint64_t kTicksPerSecond = 1'000'000;
constexpr double kTicksPerMs = 1'000;
// A frame is due at the first animation frame that starts no earlier than a
// quarter of a frame before its deadline: at 60 Hz every animation frame,
// though each starts a little before or after its deadline; at 120 Hz every
// second one; at 144 Hz two or three, 60 in every second.
constexpr double kEarlyWakeMs = 1'000.0 / kFramesPerSecond / 4;
// The keys the game reads, whose browser action (scrolling) is prevented.
constexpr std::array<int, 6> kGameKeys{kScanEscape, kScanReturn, kScanUp,
                                       kScanLeft,   kScanRight,  kScanDown};

// Chosen before DxLib_Init and kept across sessions.
struct Config {
  FrameHooks hooks;
  bool pacing = true;
  std::optional<unsigned> fixedSeed;
  std::set<int> heldByHoldKeys;
};

// What DxLib_Init opens and DxLib_End closes.
struct Session {
  BackBuffer back;
  Keyboard keyboard;
  FramePacer pacer{kTicksPerSecond, kFramesPerSecond, false};
  std::mt19937 random;
  int fontSizePx = kDefaultFontSizePx;
  // The start of the animation frame in which the current frame runs, on
  // the page's clock: the loop's clock.
  double frameStartMs = 0;
  int framesBegun = 0;
  bool closed = false;
};

Config& TheConfig() {
  static Config config;
  return config;
}

std::optional<Session>& TheSession() {
  static std::optional<Session> session;
  return session;
}

void TakeKeyEvents(Session& session) {
  for (int event = browser::NextKeyEvent(); event != browser::kNoKeyEvent;
       event = browser::NextKeyEvent()) {
    if (event > 0) {
      session.keyboard.Press(event);
    } else if (event < 0) {
      session.keyboard.Release(-event);
    } else {
      session.keyboard.ReleaseAll();
    }
  }
}

unsigned ClockSeed() {
  const auto epochMs = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::system_clock::now().time_since_epoch());
  return static_cast<unsigned>(epochMs.count());
}

}  // namespace

void ReportFailure(const std::string& cause) {
  browser::Say("minigame: " + cause);
}

void SetFrameHooks(FrameHooks hooks) {
  TheConfig().hooks = std::move(hooks);
}

void SetPacing(bool on) {
  TheConfig().pacing = on;
}

void FixRandomSeed(std::optional<unsigned> seed) {
  TheConfig().fixedSeed = seed;
}

void HoldKeys(const std::vector<int>& scanCodes) {
  std::set<int>& held = TheConfig().heldByHoldKeys;
  const std::set<int> wanted(scanCodes.begin(), scanCodes.end());
  for (int key : held) {
    if (wanted.count(key) == 0) {
      browser::DispatchKey(KeyCodeOf(key), false);
    }
  }
  for (int key : wanted) {
    if (held.count(key) == 0) {
      browser::DispatchKey(KeyCodeOf(key), true);
    }
  }
  held = wanted;
}

void RequestClose() {
  if (TheSession()) {
    TheSession()->closed = true;
  }
}

}  // namespace kit

using kit::TheConfig;
using kit::TheSession;

int ChangeWindowMode(int) {
  return 0;  // the page decides how large the canvas is shown
}

int DxLib_Init() {
  std::optional<kit::Session>& session = TheSession();
  if (session) {
    return 0;
  }
  if (!kit::browser::Start(kit::WebKeys(), kit::kGameKeys)) {
    kit::ReportFailure("this browser cannot draw on the page's canvas");
    return -1;
  }
  if (!kit::browser::TakeInstanceLock()) {
    kit::browser::Say("already running in another tab");
    return -1;
  }
  session.emplace();
  session->random.seed(TheConfig().fixedSeed.value_or(kit::ClockSeed()));
  if (TheConfig().pacing) {
    session->frameStartMs = kit::browser::WaitForAnimationFrame(0);
  }
  return 0;
}

int SetDrawScreen(int target) {
  return TheSession() && target == DX_SCREEN_BACK ? 0 : -1;
}

int ScreenFlip() {
  std::optional<kit::Session>& session = TheSession();
  if (!session) {
    return -1;
  }
  const kit::FrameHooks& hooks = TheConfig().hooks;
  const int frame = session->framesBegun - 1;
  if (hooks.beforePresent) {
    hooks.beforePresent(frame);
  }
  kit::browser::Show(session->back.Pixels(), kScreenWidthPx, kScreenHeightPx);
  if (hooks.afterPresent) {
    hooks.afterPresent(frame);
  }
  if (!TheConfig().pacing) {
    kit::browser::Yield();
    return 0;
  }
  const auto now = static_cast<std::uint64_t>(session->frameStartMs * kit::kTicksPerMs);
  const std::uint64_t until = session->pacer.WaitUntil(now);
  session->frameStartMs = kit::browser::WaitForAnimationFrame(
      static_cast<double>(until) / kit::kTicksPerMs - kit::kEarlyWakeMs);
  return 0;
}

int ProcessMessage() {
  std::optional<kit::Session>& session = TheSession();
  if (!session || session->closed) {
    return -1;
  }
  const kit::FrameHooks& hooks = TheConfig().hooks;
  if (hooks.beforeEvents) {
    hooks.beforeEvents(session->framesBegun);
  }
  ++session->framesBegun;
  kit::TakeKeyEvents(*session);
  // Standing still while the page is hidden or has not the keyboard.
  while (!session->closed && !kit::browser::Active()) {
    kit::browser::WaitUntilActive();
    kit::TakeKeyEvents(*session);
  }
  return session->closed ? -1 : 0;
}

int ClearDrawScreen(const KitRect* rect) {
  std::optional<kit::Session>& session = TheSession();
  if (!session) {
    return -1;
  }
  if (rect == nullptr) {
    session->back.ClearAll();
  } else {
    session->back.Clear(*rect);
  }
  return 0;
}

int DxLib_End() {
  TheSession().reset();
  return 0;
}

int GetHitKeyStateAll(char* keys) {
  if (!TheSession() || keys == nullptr) {
    return -1;
  }
  TheSession()->keyboard.TakeSnapshot(keys);
  return 0;
}

int CheckHitKey(int scanCode) {
  return TheSession() && TheSession()->keyboard.IsDown(scanCode) ? 1 : 0;
}

int SetFontSize(int pixelSize) {
  if (!TheSession() || !kit::ValidFontSize(pixelSize)) {
    return -1;
  }
  TheSession()->fontSizePx = pixelSize;
  return 0;
}

unsigned int GetColor(int red, int green, int blue) {
  return kit::ColorValue(red, green, blue);
}

int DrawString(int x, int y, const char* text, unsigned int color, unsigned int) {
  std::optional<kit::Session>& session = TheSession();
  if (!session || text == nullptr) {
    return -1;
  }
  const kit::Rgb8 colour{static_cast<std::uint8_t>(color >> 16),
                         static_cast<std::uint8_t>(color >> 8), static_cast<std::uint8_t>(color)};
  session->back.DrawText(session->fontSizePx, x, y, text, colour);
  return 0;
}

int DrawFormatString(int x, int y, unsigned int color, const char* format, ...) {
  if (format == nullptr) {
    return -1;
  }
  char text[kit::kFormatBufferBytes];
  va_list arguments;
  va_start(arguments, format);
  const int length = std::vsnprintf(text, sizeof text, format, arguments);
  va_end(arguments);
  if (length < 0) {
    return -1;
  }
  return DrawString(x, y, text, color, 0);
}

int GetRand(int max) {
  if (!TheSession() || max <= 0) {
    return 0;
  }
  return kit::UniformInt(TheSession()->random, max);
}
