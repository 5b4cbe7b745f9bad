// The web host's view of the browser: the page's canvas, the keyboard, focus
// and visibility, the animation-frame clock and the one-instance lock. All
// of it runs on the page's one thread; the calls marked "suspends" hand the
// thread back to the browser (through Asyncify) and return when their
// condition holds, with the program's stack as it was.
#pragma once

#include <cstdint>
#include <string_view>

namespace kit::browser {

// What NextKeyEvent returns when no event is waiting.
inline constexpr int kNoKeyEvent = 0x7FFFFFFF;

// Takes the page's canvas (Module.canvas) and starts listening for keys,
// focus and visibility; events from before are dropped. False when the page
// has no canvas that can be drawn on.
bool Start();

// Names a key the kit reports: its KeyboardEvent.code and scan code. The
// browser's own action is prevented for a game key, so that the arrows do
// not scroll the page.
void AddKey(std::string_view webCode, int scanCode, bool gameKey);

// Takes the lock of the given name for as long as the page lives; false
// when another tab of the page holds it. Suspends.
bool TakeInstanceLock(std::string_view name);

// Shows one line in the page in place of the game (Module.showMessage).
void Say(std::string_view line);

// Puts the frame on the canvas: 640 x 480 pixels, four bytes each (red,
// green, blue, alpha), row after row.
void Show(const std::uint32_t* rgba);

// The page's clock (performance.now()), in milliseconds.
double NowMs();

// Waits for the first animation frame that starts at or after dueMs on the
// page's clock, and at least for the next one; returns that frame's start.
// Animation frames stop while the page is hidden, and so does this wait.
// Suspends.
double WaitForAnimationFrame(double dueMs);

// Lets the browser run whatever is waiting, then returns. Suspends.
void Yield();

// Whether the page is visible and has the keyboard.
bool Active();

// Returns once an event has come, the page has become active, or timeoutMs
// has passed. Suspends.
void WaitForEvent(int timeoutMs);

// The oldest key event not yet taken: a scan code for a press, its negation
// for a release, 0 when every key was let go (the page lost the keyboard),
// kNoKeyEvent when there is none. Presses repeated by a held key are not
// reported.
int NextKeyEvent();

// Sends the page a key event as the browser would for the key with the given
// KeyboardEvent.code, for tools that drive the game without a player.
void DispatchKey(std::string_view webCode, bool down);

// Keeps a copy of the canvas's pixels as Module.shownFrames[name].
void KeepShownFrame(std::string_view name);

}  // namespace kit::browser
