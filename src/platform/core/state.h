// The kit core's state: what is chosen before DxLib_Init, and the session
// that DxLib_Init opens and DxLib_End closes.
//
// A session is one value, built whole by DxLib_Init and dropped whole by
// DxLib_End, so a second DxLib_Init starts from the same values as the first
// and no field can be forgotten. The host's own state (the window, the
// picture's memory) lives in the host, opened and closed with it.
//
// The kit's state is never destroyed: at exit the process ends without
// tearing anything down through a display that may be gone.
#pragma once

#include <cstdint>
#include <optional>
#include <random>
#include <set>
#include <string>

#include "platform/core/draw/drawing.h"
#include "platform/core/driver.h"
#include "platform/core/frame_texts.h"
#include "platform/core/host.h"
#include "platform/core/input/keyboard.h"
#include "platform/core/pace/frame_pacer.h"
#include "platform/core/pace/vsync_wakeup.h"
#include "platform/core/recording.h"
#include "platform/core/replay.h"
#include "platform/core/translation.h"

namespace kit {

inline constexpr int kDefaultFontSizePx = 16;

// Chosen before DxLib_Init and kept across sessions.
struct Config {
  bool windowed = true;                   // ChangeWindowMode
  bool startInFullScreen = false;         // overrides windowed
  bool pacing = true;                     // off: ScreenFlip returns as soon as the frame is shown
  std::optional<unsigned> fixedSeed;      // GetRand's seed instead of the clock
  std::string instanceLockName;           // empty: the games' lock
  bool trackDamage = true;                // off: every frame is drawn and shown whole
  const Translation* language = nullptr;  // the texts' language; null: the game's own
  std::uint32_t speedPercent = kFullSpeedPercent;  // the share of the frame rate played at
  FrameHooks hooks;
  std::FILE* recordInto = nullptr;  // the next session's recording's file, owned; none: memory
  std::optional<Replay> replay;     // played by the next session instead of the player's keys
};

// One started kit, from DxLib_Init to DxLib_End.
struct Session {
  Session(std::uint64_t ticksPerSecond, bool vsyncIsTheClock, unsigned seed,
          std::uint32_t speedPercent);

  // The keys the game sees in the frame about to run, once the host's
  // events are in: the replay's, or the player's, which are recorded.
  void TakeFramesKeys(int frame);

  // Paces the frames at the speed from the next frame on.
  void SetSpeed(std::uint32_t speedPercent);

  std::uint64_t ticksPerSecond;
  bool vsyncIsTheClock;  // as the host said; at a lower speed the pacer is the clock
  FramePacer pacer;
  std::optional<VsyncWakeup> wakeup;  // only where vsync is the clock
  std::uint64_t askedWake = 0;        // the end of the last frame's sleep, as asked
  std::uint64_t woke = 0;             // and as it came
  std::mt19937 random;

  int fontSizePx = kDefaultFontSizePx;
  FrameDrawing drawing;  // this frame's calls, and the last frame shown
  DrawnTexts texts;      // this frame's texts, as words
  Keyboard keyboard;     // the keys, and the pads' buttons standing for keys
  bool closed = false;
  bool stillScreen = false;     // SetStillScreenFlag, for the frame under way
  bool waitsForEvents = false;  // the last frame stood still and showed nothing new

  int framesBegun = 0;           // ProcessMessage calls, for the frame hooks
  std::set<int> heldByHoldKeys;  // what HoldKeys last asked for

  // A replay played instead of the player's keys, which then go into
  // ignoredKeys; else the run recorded.
  std::optional<Replay> replay;
  Keyboard ignoredKeys;
  std::optional<Recording> recording;
};

struct State {
  Config config;
  std::optional<Session> session;
  bool failed = false;               // a failure was reported: the exit status is 1
  std::string lastReplay;            // the last session's recording, once it has ended
  bool recordedIntoTheFile = false;  // a session took Config's recordInto
};

// The one state of the process, never destroyed.
State& TheState();

// The running session; null before DxLib_Init and after DxLib_End.
inline Session* Current() {
  std::optional<Session>& session = TheState().session;
  return session ? &*session : nullptr;
}

}  // namespace kit
