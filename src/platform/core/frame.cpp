// The frame: ProcessMessage, which begins it, the back buffer
// (SetDrawScreen, ClearDrawScreen) and ScreenFlip, which draws and shows
// what changed (see drawing.h) and holds the loop to 60 frames per second.
//
// While the window is inactive the loop stands still in ProcessMessage; a
// window uncovered or resized meanwhile gets its last picture shown again.
//
// The clock is vsync where the host says it holds that rate; the frame
// pacer's deadline elsewhere. Where vsync is the clock the next frame still
// begins late, just in time for the next refresh, so that the input it
// reads shows as soon as it can (see vsync_wakeup.h).
//
// A screen that stands still costs nothing: after a frame that said so
// (SetStillScreenFlag) and showed nothing new, the next ProcessMessage
// sleeps until an event comes instead of pumping, and the frame after the
// event runs at once, its pace started afresh. Where the host must poll a
// pad, or the kit paces nothing (a tool's frames), every frame runs as
// before.
#include <span>
#include <utility>

#include "platform/core/draw/picture.h"
#include "platform/core/for_hosts.h"
#include "platform/core/host.h"
#include "platform/core/state.h"
#include "platform/game_kit.h"

int ProcessMessage() {
  kit::Session* session = kit::Current();
  if (session == nullptr || session->closed) {
    return -1;
  }
  if (const auto& hook = kit::TheState().config.hooks.beforeEvents) {
    hook(session->framesBegun);
  }
  ++session->framesBegun;
  const bool waits = std::exchange(session->waitsForEvents, false);
  if (!(waits ? kit::host::WaitForEvents(session->keyboard)
              : kit::host::PumpEvents(session->keyboard))) {
    session->closed = true;
  }
  if (waits) {
    const std::uint64_t now = kit::host::Now();
    session->pacer.StartAt(now);
    session->askedWake = session->woke = now;
  }
  // Standing still while the window is inactive.
  while (!session->closed && !kit::host::Active()) {
    if (!kit::host::WaitForEvents(session->keyboard)) {
      session->closed = true;
    } else if (kit::host::MustShowWhole()) {
      session->drawing.RedrawShown();  // where its list has all of it
      if (!kit::host::Show(std::span(&kit::kWholePicture, 1))) {
        session->closed = true;
      }
    }
  }
  return session->closed ? -1 : 0;
}

kit::FrameDrawing::Shown kit::FrameShown() {
  const kit::Session* session = kit::Current();
  return session != nullptr ? session->drawing.LastShown() : kit::FrameDrawing::Shown{};
}

std::span<const kit::DrawnText> kit::FrameTexts() {
  const kit::Session* session = kit::Current();
  return session != nullptr ? session->texts.Texts() : std::span<const kit::DrawnText>{};
}

int SetDrawScreen(int target) {
  return kit::Current() != nullptr && target == DX_SCREEN_BACK ? 0 : -1;
}

int ClearDrawScreen(const KitRect* rect) {
  kit::Session* session = kit::Current();
  if (session == nullptr) {
    return -1;
  }
  session->drawing.Fill(rect != nullptr
                            ? kit::PixelRect{rect->left, rect->top, rect->right, rect->bottom}
                            : kit::kWholePicture,
                        0);
  return 0;
}

int ScreenFlip() {
  kit::Session* session = kit::Current();
  if (session == nullptr) {
    return -1;
  }
  const kit::Config& config = kit::TheState().config;
  const int frame = session->framesBegun - 1;
  const bool stillScreen = std::exchange(session->stillScreen, false);
  const kit::Damage& damage = session->drawing.Finish(
      {.showWhole = kit::host::MustShowWhole(), .trackDamage = config.trackDamage});
  const bool waitsForEvents =
      stillScreen && damage.Rects().empty() && config.pacing && kit::host::InputWakesTheWait();
  if (config.hooks.beforePresent) {
    config.hooks.beforePresent(frame);
  }
  if (session->wakeup && session->woke != 0) {
    session->wakeup->Measure(session->askedWake, session->woke, kit::host::Now());
  }
  const bool shown = kit::host::Show(damage.Rects());
  session->texts.Clear();
  if (!shown) {
    return -1;
  }
  if (config.hooks.afterPresent) {
    config.hooks.afterPresent(frame);
  }
  if (!config.pacing) {
    kit::host::LetWaitingWorkRun();
    return 0;
  }
  if (waitsForEvents) {
    session->waitsForEvents = true;  // the next ProcessMessage sleeps instead
    return 0;
  }
  const std::uint64_t now = kit::host::Now();
  std::uint64_t until = session->pacer.WaitUntil(now);
  // Vsync held this present: the next frame reads its input just in time
  // for the next refresh instead of at once.
  if (session->wakeup && until == now) {
    until = session->wakeup->WakeAt(now);
  }
  kit::host::SleepUntil(until);
  session->askedWake = until;
  session->woke = kit::host::Now();
  return 0;
}

int SetStillScreenFlag(int still) {
  kit::Session* session = kit::Current();
  if (session == nullptr) {
    return -1;
  }
  session->stillScreen = still != FALSE;
  return 0;
}

int GetHitKeyStateAll(char* keys) {
  kit::Session* session = kit::Current();
  if (session == nullptr || keys == nullptr) {
    return -1;
  }
  session->keyboard.TakeSnapshot(keys);
  return 0;
}

int CheckHitKey(int scanCode) {
  const kit::Session* session = kit::Current();
  return session != nullptr && session->keyboard.IsDown(scanCode) ? 1 : 0;
}
