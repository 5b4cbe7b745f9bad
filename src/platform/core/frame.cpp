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
//
// Each frame's keys are taken once its events are in (replay.h): recorded,
// or, during a replay, the replay's, the player's going nowhere; after a
// replay's last frame ProcessMessage stands still until the window closes.
#include <span>
#include <utility>

#include "platform/core/draw/picture.h"
#include "platform/core/for_hosts.h"
#include "platform/core/host.h"
#include "platform/core/state.h"
#include "platform/game_kit.h"

namespace {

// The frame for the host: what the session drew, and the texts it drew.
kit::host::Frame FrameOf(const kit::Session& session, std::span<const kit::PixelRect> damage) {
  const kit::FrameDrawing::Shown shown = session.drawing.LastShown();
  return {.damage = damage,
          .ops = shown.ops,
          .listIsWhole = shown.whole,
          .texts = session.texts.Texts()};
}

// Between frames, where the host says the window needs it: the last frame
// whole, from its list where that has all of it. A frame lost on the way
// is shown again at once, from the canvas it moved to. False once showing
// failed.
bool ShowLastFrameWholeAgain(kit::Session& session) {
  // Each loss moves the canvas, which is found anew once; a second loss in
  // a row leaves the rest to the next wait.
  constexpr int kMostTries = 2;
  for (int tried = 0; tried < kMostTries && kit::host::MustShowWhole(); ++tried) {
    session.drawing.RedrawShown();
    switch (kit::host::Show(FrameOf(session, std::span(&kit::kWholePicture, 1)))) {
      case kit::host::Shown::Yes:
        return true;
      case kit::host::Shown::Lost:
        break;
      case kit::host::Shown::Failed:
        return false;
    }
  }
  return true;
}

}  // namespace

int ProcessMessage() {
  kit::Session* session = kit::Current();
  if (session == nullptr || session->closed) {
    return -1;
  }
  if (const auto& hook = kit::TheState().config.hooks.beforeEvents) {
    hook(session->framesBegun);
  }
  const int frame = session->framesBegun++;
  // During a replay the player's keys and pads do nothing.
  kit::Keyboard& keys = session->replay ? session->ignoredKeys : session->keyboard;
  const bool waits = std::exchange(session->waitsForEvents, false);
  if (!(waits ? kit::host::WaitForEvents(keys) : kit::host::PumpEvents(keys))) {
    session->closed = true;
  }
  if (waits) {
    const std::uint64_t now = kit::host::Now();
    session->pacer.StartAt(now);
    session->askedWake = session->woke = now;
  }
  // Standing still while the window is inactive, and for good once a
  // replay has played its last frame, until the window is closed.
  const bool replayed = session->replay && frame > session->replay->lastFrame;
  while (!session->closed && (replayed || !kit::host::Active())) {
    if (!kit::host::WaitForEvents(keys) || !ShowLastFrameWholeAgain(*session)) {
      session->closed = true;
    }
  }
  if (!session->closed) {
    session->TakeFramesKeys(frame);
  }
  return session->closed ? -1 : 0;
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
  // A replay's keys come from its frames, not as events.
  const bool waitsForEvents = stillScreen && damage.Rects().empty() && config.pacing &&
                              !session->replay && kit::host::InputWakesTheWait();
  if (config.hooks.beforePresent) {
    config.hooks.beforePresent(frame);
  }
  if (session->wakeup && session->woke != 0) {
    session->wakeup->Measure(session->askedWake, session->woke, kit::host::Now());
  }
  const kit::host::Shown shown = kit::host::Show(FrameOf(*session, damage.Rects()));
  session->texts.Clear();
  if (shown == kit::host::Shown::Failed) {
    return -1;
  }
  if (config.hooks.afterPresent) {
    config.hooks.afterPresent(frame);
  }
  if (!config.pacing) {
    kit::host::LetWaitingWorkRun();
    return 0;
  }
  // A lost frame is followed at once by a whole one, rather than a sleep
  // that would leave the lost picture up until an event comes.
  if (waitsForEvents && shown == kit::host::Shown::Yes) {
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
