// The kit's driver interface: what the platforms' entry points, the tests,
// the tools and the benchmarks see beyond the kit header. The game never
// uses it. The setters hold until set again: the start options, the lock's
// name and the seed are read at the next DxLib_Init, the hooks, the pacing
// and the damage tracking at every frame. The rest act on the running
// session.
#pragma once

#include <cstdio>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/draw/picture.h"
#include "platform/core/pace/frame_pacer.h"
#include "platform/core/replay.h"

namespace kit {

// The process exit status the run has earned: 1 once a failure was reported
// (ReportFailure in for_hosts.h: the kit could not start, or showing a
// frame failed), else 0. Closing the window and refusing a second instance
// are not failures.
int ExitStatus();

// For programs that drive the real kit frame by frame (pictures, benchmarks).
// Frame n counts from 0 with each ProcessMessage; the presentation before
// the first frame is frame -1.
struct FrameHooks {
  std::function<void(int frame)> beforeEvents;   // at the start of ProcessMessage
  std::function<void(int frame)> beforePresent;  // the frame is drawn, not yet shown
  std::function<void(int frame)> afterPresent;   // shown, before the pacing wait
};
void SetFrameHooks(FrameHooks hooks);

// A beforeEvents hook that plays keys: in every frame up to lastFrame it
// holds exactly the keys keysAt gives for that frame (see HoldKeys), and at
// the start of the frame after it closes the window.
std::function<void(int frame)> PlayKeys(int lastFrame,
                                        std::function<std::vector<int>(int frame)> keysAt);

// On, the window opens in full screen whatever ChangeWindowMode chose (a
// kiosk's start); F11 then gives the window it would have had. Off by
// default.
void SetStartInFullScreen(bool on);

// The language the game's texts are drawn in, by a language tag that asks
// for its code (see platform/core/translation.h's LanguageOfTag): "ja", the
// game's own and the default, or one of the translations the program was
// built with ("EN" and "en-US" ask for "en"). False for any other, which
// leaves the language as it was. It holds from the next text drawn, so a
// page may switch it while the game runs.
bool SetLanguage(std::string_view tag);

// The speed the game plays at, in percent of its 60 frames a second, as
// whole digits: from kSlowestSpeedPercent to kFullSpeedPercent, the
// default. Every frame is the same at any speed; they only come more
// slowly. False for anything else, which leaves the speed as it was. It
// holds from the next frame, so a page may change it while the game runs.
bool SetSpeed(std::string_view percent);

// A line the game says, as ReportFailure and Notice say theirs: "minigame:
// " and the text. For an entry point's lines before the kit starts.
std::string GamesLine(std::string_view text);

// The exit status of a command line the game does not take, as GNU
// programs have it.
inline constexpr int kUsageStatus = 2;

// The options a desktop host's command line may take, in the usage's order.
enum class CommandOption { kFullScreen, kLanguage, kSpeed, kRecord, kReplay, kHelp, kVersion };

// The one line a command line the game does not take prints: "usage:
// minigame" and the options the host takes, the languages the program was
// built with among them ("[--language=ja|en]").
std::string UsageLine(std::span<const CommandOption> options);

// The languages the program was built with, the game's own first, joined:
// between each two, and beforeLast before the last, the first marked as
// the default where asked ("ja (the default) or en").
std::string JoinedLanguages(std::string_view between, std::string_view beforeLast,
                            bool markDefault);

// Has the next DxLib_Init's run recorded into the file as it goes, as well
// as in memory (see recording.h); the kit owns the file from here and closes
// it. A file opened for writing, never one that held anything.
void RecordInto(std::FILE* file);

// Whether a run began recording into the file RecordInto gave: false where
// no run began (another instance holds the lock, the window did not open),
// and the file, which the kit has closed, holds nothing.
bool RecordedIntoTheFile();

// The replay of the running session so far, or of the last one once it
// ended: every run not itself a replay is recorded in memory.
std::string ReplaySoFar();

// Plays the replay a file holds at the next DxLib_Init, for an entry
// point's --replay=FILE; false, with why (the file and the line named), and
// nothing played, where it holds none.
bool PlayReplayFile(const std::string& path, std::string* error);

// Why a recording's new file could not be made, for an entry point's line:
// it exists already, or the C library's error number says.
std::string WhyNotRecorded(const std::string& path, int error);

// Plays the replay at the next DxLib_Init and every one after it, until
// set again (none: the player plays): its seed and its language, and its
// keys frame by frame. The player's keys and pads do nothing, the screen
// never sleeps for events, and after its last frame the picture stands
// still, asleep, until the window is closed.
void PlayReplay(std::optional<Replay> replay);

// Off, ScreenFlip returns as soon as the frame is shown. On by default.
void SetPacing(bool on);

// A seed for GetRand to take at the next DxLib_Init instead of the clock.
void FixRandomSeed(std::optional<unsigned> seed);

// The name of the one-instance lock, so that a test or a tool runs beside a
// game the user is playing; empty for the games' lock.
void SetInstanceLockName(std::string name);

// Queues the key event the platform would deliver for the key with the
// given scan code; false for a code no key has, or before DxLib_Init.
bool PushKeyEvent(int scanCode, bool down);

// Queues the key events that leave exactly the given keys held: presses for
// those not held yet, releases for those held and not given.
void HoldKeys(const std::vector<int>& scanCodes);

// Makes ProcessMessage report the end from its next call, as a closed window
// would.
void RequestClose();

// Writes the back buffer as it is now to a 32-bit BMP file.
bool SaveBackBuffer(const std::string& path);

// The back buffer with everything drawn so far in this frame, for a test
// that reads it. Null pixels before DxLib_Init.
Picture BackBufferSoFar();

// The texts drawn so far in this frame, as they were drawn (translated and
// formatted), in order: for a tool that says what a frame showed.
std::vector<std::string> TextsSoFar();

// The same, for a test that draws in it itself what the kit has no call
// for: that frame is then shown whole.
Picture BackBufferToDrawIn();

// Off, every frame is drawn whole and shown whole, as a clear and redraw
// of the whole picture would be: what the damage must equal. On by default.
void SetDamageTracking(bool on);

// The rectangles the last ScreenFlip had the host send (see host.h's
// Show); empty before the first.
std::span<const PixelRect> LastDamage();

// Whether the next ProcessMessage sleeps until an event comes: the last
// frame stood still (SetStillScreenFlag), showed nothing new, and the kit
// paces its frames where every input ends the host's wait.
bool WaitsForEvents();

}  // namespace kit
