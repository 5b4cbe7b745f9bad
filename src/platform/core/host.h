// What a platform provides to the kit core: the host.
//
// The kit's operations (game_kit.h) are written once, in platform/core, on
// top of these few functions. A host only does what differs between
// platforms: it opens and closes the window (or the page's canvas), moves the
// platform's input events into the core's keyboard, owns the memory the
// picture is drawn in and shows it, tells the time and sleeps, and says one
// line when something fails. Each platform (platform/sdl, platform/web,
// platform/win32) defines every function here; one is chosen at link time.
// What the core offers hosts in turn is in for_hosts.h.
//
// One frame's way across, in the order the core calls:
//
// 1. ProcessMessage: PumpEvents, or WaitForEvents after a frame that stood
//    still, and WaitForEvents again for as long as the window is inactive
//    (Active), showing the last picture whole between them where
//    MustShowWhole says so. Only WaitForEvents waits. The canvas may move
//    here (the window took a new size).
// 2. The game's drawing calls: only listed (drawing.h), nothing crosses,
//    unless a call reads the picture (SaveBackBuffer): then Canvas, as in 3.
// 3. ScreenFlip: MustShowWhole, then Canvas each time the core draws into
//    it; Canvas may wait for the display to finish reading the last
//    picture from that memory.
// 4. Show, handed the frame: its damage, its list and whether the list
//    makes the whole picture, and its texts. ScaleDamage (damage.h) scales
//    the damage into the window's pixels. Show waits only where vsync is
//    the clock, for the refresh. It says whether the frame was shown, lost
//    or failed; a failure ends the run.
// 5. A frame is lost where the canvas moved under it (the window's pixels
//    were found gone), or where the display refused an earlier picture in
//    an answer that came after that Show returned (the X server refusing
//    shared memory or a drawing request), which the next Show finds. The
//    core then shows the next frame whole at once, on a screen that stands
//    still too.
// 6. SleepUntil the next frame's time; after a frame that stood still,
//    nothing: the next ProcessMessage's WaitForEvents is the sleep. Where
//    the kit paces nothing, LetWaitingWorkRun instead.
//
// Everything is called from the game's one thread, between Open and Close,
// unless a comment says otherwise.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/core/draw/damage.h"
#include "platform/core/draw/drawing.h"
#include "platform/core/draw/picture.h"
#include "platform/core/frame_texts.h"
#include "platform/core/input/keyboard.h"

namespace kit {

// The most a wait for events (WaitForEvents) sleeps where the host cannot
// watch for all that may come: a pad plugged in, where the platform finds
// pads only by looking, or a later launch of the game, where the window's
// events and the launch come by two ways that no one wait watches. A
// second: it keeps a still screen to about one wake-up a second.
inline constexpr int kMostUnwatchedMs = 1000;

// The most an inactive window's wait for events lasts while a pad is open
// that the platform reads only by polling (see InputWakesTheWait).
inline constexpr int kInactiveWakeMs = 100;

// The most rectangles of damage Show is given: more are merged into fewer.
inline constexpr std::size_t kMaxDamageRects = Damage::kMaxRects;

}  // namespace kit

namespace kit::host {

// --- Start and stop --------------------------------------------------------

struct OpenOptions {
  bool windowed = true;  // false: full screen from the start
  // The one-instance lock's name, never empty: the games' lock, which
  // every game a player starts takes, or one a tool or a test chose.
  std::string instanceLockName;
};

enum class Opened {
  Yes,             // the window is open (it may show only at the first Show)
  AlreadyRunning,  // another instance holds the lock: nothing was opened
  Failed,          // the host said why with kit::ReportFailure; nothing stays open
};

// Called by DxLib_Init. Takes the one-instance lock, opens the 640 x 480
// window titled "DxLib" (in the browser, the page's canvas) and gets the
// picture's memory ready. The desktop hosts take the lock before they open
// anything; the browser's first finds the canvas it draws on.
Opened Open(const OpenOptions& options);

// Called by DxLib_End, and only after Open said Yes: releases everything
// Open took, the lock last.
void Close();

// Writes one line for the player naming a failure: on standard error, in
// the page in place of the game, or in a message box. The core calls it
// through kit::ReportFailure.
void Say(std::string_view line);

// Writes one line for the player that the game goes on from, or ends well
// after: on standard error, and where a platform has a place for such
// lines that keeps out of the game's way (the page's console, a debugger's
// output), there. Never a message box, never in the game's place. The core
// calls it through kit::Notice.
void Note(std::string_view line);

// --- Events ----------------------------------------------------------------

// Called at the start of every frame (ProcessMessage). Moves every pending
// event into the keyboard: keys and pad buttons pressed and released, by
// DirectInput scan code (see key_table.h), and every key the keyboard holds
// let go when the window loses the keyboard. False once the window has been
// closed or the process was asked to stop; false again on every later call.
bool PumpEvents(Keyboard& keyboard);

// Whether the window is active: it has the keyboard and is not minimised
// (the page is visible and focused).
bool Active();

// Called while the window is inactive, and in place of PumpEvents after a
// frame that stood still (see InputWakesTheWait): waits, using no CPU, until
// an event comes, and pumps what came as PumpEvents does. Every event that
// PumpEvents takes ends the wait, and so do an uncover, a change of the
// window's size, the canvas given back, a later launch of the game and a
// request to stop. Where the host cannot watch for something, the wait
// lasts kMostUnwatchedMs at most; while a pad that is only polled is open,
// kInactiveWakeMs. False once closed.
bool WaitForEvents(Keyboard& keyboard);

// Whether every input ends WaitForEvents: false while a pad is open that the
// platform reads only by polling (SDL reads pads in its pump, XInput has no
// events, the browser's pads are read each animation frame), which a still
// screen then keeps reading every frame.
bool InputWakesTheWait();

// --- The picture -----------------------------------------------------------

// Where this frame is drawn: 640 x 480 pixels in the host's own layout,
// asked for before each time the core draws in it (a host whose display
// server may still be reading the last picture from that memory waits here
// until it has). It holds the last picture shown until the core draws the
// next. The host may move it inside PumpEvents, WaitForEvents or Show (the
// window's size changed, or the display refused the memory it was in), and
// then says so by MustShowWhole.
Picture Canvas();

// Whether, since the last call, the next frame must be shown whole, bars
// and all. Two kinds of reason give the same answer: the canvas no longer
// holds the last picture shown (it moved or was made anew: a new window
// surface or image, texture, page canvas or DIB), or it does but the
// window's copy of it is gone (the window was uncovered or asked to be
// painted again). The core then draws and shows the whole picture, between
// frames too while the window is inactive.
bool MustShowWhole();

// A frame for Show to show.
struct Frame {
  // What changed since the last Show, at most kMaxDamageRects rectangles
  // of the picture apart from each other (the whole picture,
  // kWholePicture, when the window needs all of it, bars included), and
  // all that needs sending; none: nothing changed.
  std::span<const PixelRect> damage;
  // The frame as its list of fills and glyphs (drawing.h), for a display
  // that can draw them itself: in order, they make the picture where
  // listIsWhole; elsewhere the picture is only in the canvas.
  std::span<const DrawOp> ops;
  bool listIsWhole = false;
  // The frame's texts as words (frame_texts.h), for a page that tells them
  // to assistive technology.
  std::span<const DrawnText> texts;
};

// What came of a Show.
enum class Shown {
  Yes,
  // Not shown: the canvas moved, and the next MustShowWhole says so. The
  // core shows the next frame whole at once.
  Lost,
  // The platform failed to show it (reported with kit::ReportFailure).
  Failed,
};

// Shows the frame drawn in Canvas(): at the window's size, scaled by the
// largest whole factor that fits, centred between black bars. Only the
// damage needs sending. Where vsync is the clock (VsyncIsTheClock) it
// presents whatever the damage and returns after the display's refresh;
// elsewhere a frame without damage presents nothing.
Shown Show(const Frame& frame);

// --- The clock -------------------------------------------------------------

// The ticks of the host's monotonic clock in a second.
std::uint64_t TicksPerSecond();

// The time now; on a host whose frames are given by the display (the
// browser's animation frames), the start of the current one.
std::uint64_t Now();

// Returns at or after the tick, without spinning. The browser's host waits
// for the animation frame due then, and at least for the next one.
void SleepUntil(std::uint64_t tick);

// Called instead of SleepUntil when the kit paces nothing (a benchmark, a
// tool): lets a host that shares its thread with the browser run what is
// waiting. Elsewhere it returns at once.
void LetWaitingWorkRun();

// True where Show waits for the display's refresh at about kFramesPerSecond,
// which is then the frame clock (see pace/vsync_wakeup.h).
bool VsyncIsTheClock();

// --- For tools and tests ---------------------------------------------------

// Queues the key event the platform would deliver for the key with the given
// DirectInput scan code, to be pumped with the rest; false for a code no key
// of this platform has.
bool SendKey(int scanCode, bool down);

}  // namespace kit::host
