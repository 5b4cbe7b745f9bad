// Start-up and shut-down: ChangeWindowMode, DxLib_Init and DxLib_End.
//
// DxLib_Init has the host open the window (taking the one-instance lock
// first, so that a second game opens nothing), then builds the session on
// the host's clock. Every failure is one line, said by the host, that names
// the cause and what to install or do.
#include <algorithm>
#include <chrono>
#include <utility>

#include "platform/core/for_hosts.h"
#include "platform/core/host.h"
#include "platform/core/random.h"
#include "platform/core/state.h"
#include "platform/game_kit.h"

namespace kit {
namespace {

// The one-instance lock of the games a player starts, on every platform: the
// application's id.
constexpr const char* kGamesLock = MINIGAME_APP_ID;

// What begins every line the game says, so that it reads as the game's
// among other programs' lines.
constexpr const char* kLinePrefix = "minigame: ";

unsigned ClockSeed() {
  const auto epochMs = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::system_clock::now().time_since_epoch());
  return static_cast<unsigned>(epochMs.count());
}

}  // namespace

Session::Session(std::uint64_t ticksPerSecond, bool vsyncIsTheClock, unsigned seed,
                 std::uint32_t speedPercent)
    : ticksPerSecond(ticksPerSecond),
      vsyncIsTheClock(vsyncIsTheClock),
      pacer(ticksPerSecond, kFramesPerSecond, vsyncIsTheClock),
      random(seed),
      drawing(host::Canvas) {
  SetSpeed(speedPercent);
}

void Session::TakeFramesKeys(int frame) {
  if (!replay) {
    if (recording) {
      recording->Frame(frame, keyboard.HeldOrTapped());
    }
    return;
  }
  const std::vector<int> keys = KeysAt(replay->changes, frame);
  for (int code = 1; code < Keyboard::kCodeCount; ++code) {
    if (std::find(keys.begin(), keys.end(), code) == keys.end()) {
      keyboard.Release(code);
    }
  }
  for (const int code : keys) {
    keyboard.Press(code);
  }
}

void Session::SetSpeed(std::uint32_t speedPercent) {
  pacer = FramePacer(ticksPerSecond, kFramesPerSecond, vsyncIsTheClock, speedPercent);
  wakeup.reset();
  if (vsyncIsTheClock && speedPercent == kFullSpeedPercent) {
    wakeup.emplace(ticksPerSecond, kFramesPerSecond);
  }
}

State& TheState() {
  static State* const state = new State;  // never destroyed: see state.h
  return *state;
}

std::string GamesLine(std::string_view text) {
  return kLinePrefix + std::string(text);
}

void ReportFailure(const std::string& cause) {
  host::Say(GamesLine(cause));
  TheState().failed = true;
}

void Notice(const std::string& text) {
  host::Note(GamesLine(text));
}

int ExitStatus() {
  return TheState().failed ? 1 : 0;
}

}  // namespace kit

int ChangeWindowMode(int windowed) {
  kit::TheState().config.windowed = windowed != FALSE;
  return 0;
}

// From the session's generator, which DxLib_Init seeds from the
// millisecond clock, a tool's fixed seed or the replay's.
int GetRand(int max) {
  kit::Session* session = kit::Current();
  if (session == nullptr || max <= 0) {
    return 0;
  }
  return kit::UniformInt(session->random, max);
}

int DxLib_Init() {
  kit::State& state = kit::TheState();
  if (state.session) {
    return 0;
  }
  const kit::Config& config = state.config;
  const kit::host::OpenOptions options{
      .windowed = config.windowed && !config.startInFullScreen,
      .instanceLockName =
          config.instanceLockName.empty() ? kit::kGamesLock : config.instanceLockName,
  };
  if (kit::host::Open(options) != kit::host::Opened::Yes) {
    return -1;  // a second instance is not a failure of this one; the host said why otherwise
  }
  const unsigned seed =
      config.replay ? config.replay->seed : config.fixedSeed.value_or(kit::ClockSeed());
  kit::Session& session = state.session.emplace(
      kit::host::TicksPerSecond(), kit::host::VsyncIsTheClock(), seed, config.speedPercent);
  if (config.replay) {
    session.replay = config.replay;
  } else {
    state.recordedIntoTheFile = state.recordedIntoTheFile || config.recordInto != nullptr;
    session.recording.emplace(
        seed, config.language != nullptr ? config.language->code : kit::kGameLanguage,
        std::exchange(state.config.recordInto, nullptr));
  }
  return ClearDrawScreen();
}

int DxLib_End() {
  kit::State& state = kit::TheState();
  if (state.session) {
    if (state.session->recording) {
      state.lastReplay = state.session->recording->Text();
    }
    state.session.reset();
    kit::host::Close();
  }
  return 0;
}
