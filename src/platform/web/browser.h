// The web host's view of the browser: the page's canvas, the keyboard, the
// touch buttons and the pads, focus and visibility, the page's clock and its
// waits (for an animation frame, on a timer, for the browser's other work),
// the one-instance lock, the page's message and paused notice, the language
// and the speed asked for and kept, the replay a link holds and the share
// button, and the hooks of the tools that drive and read the game. All of
// it runs on the page's one thread; the calls marked "suspends" hand the
// thread back to the browser (through Asyncify) and return when their
// condition holds, with the program's stack as it was.
//
// The functions of namespace kit::browser are the host's; each calls one of
// the page's script (browser_library.js), declared at the end of this file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/core/draw/picture.h"
#include "platform/core/input/keyboard.h"

namespace kit::browser {

// Who holds the keys that the page's touch buttons stand for (see
// keyboard.h): a device of its own, each button one of its inputs. Pads are
// the devices 0 and up, by their place in navigator.getGamepads().
inline constexpr int kTouchDevice = -2;

// An input event taken from the page.
struct InputEvent {
  enum Kind : std::int32_t { kPress = 1, kRelease = 2, kReleaseDevice = 3 };
  std::int32_t kind = kPress;
  std::int32_t device = KeyHolder::kKeyboard;  // the holder (kReleaseDevice: every key it holds)
  std::int32_t input = 0;
  std::int32_t scanCode = 0;
};

// The most pads read at once, and one pad as the Gamepad API reports it.
inline constexpr int kPadSlots = 8;
struct PadReading {
  std::int32_t connected = 0;  // 1 for a pad in the standard layout, else 0
  std::uint32_t buttons = 0;   // bit i: buttons[i] is pressed
  std::int32_t leftX = 0;      // axes[0] and axes[1] in stick units (stick.h)
  std::int32_t leftY = 0;
};

// Takes the page's canvas (Module.canvas) and starts listening for keys, its
// touch buttons (Module.touchButtons: elements whose data-code is the
// KeyboardEvent.code they stand for), focus and visibility; events from
// before are dropped. False when the page has no canvas that can be drawn
// on.
bool Start();

// Names a key the kit reports: its KeyboardEvent.code and scan code. The
// browser's own action is prevented for a game key, so that the arrows do
// not scroll the page.
void AddKey(std::string_view webCode, int scanCode, bool gameKey);

// Takes the lock of the given name until ReleaseInstanceLock or the page
// goes away; false when another tab of the page holds it. Suspends.
bool TakeInstanceLock(std::string_view name);
void ReleaseInstanceLock();

// Shows one line in the page in place of the game (Module.showMessage).
void Say(std::string_view line);

// Writes one line on the page's console, the game going on.
void Note(std::string_view line);

// Puts the damage of the frame on the canvas: rectangles of the 640 x 480
// pixels, four bytes each (red, green, blue, alpha), row after row.
void Show(const std::uint32_t* rgba, std::span<const PixelRect> damage);

// Tells the page the texts the frame drew (Module.frameTexts), one a line:
// x, y, the game's own text and what was drawn, joined by tabs.
void TellTexts(std::string_view lines);

// Whether the canvas's context was lost and given back blank since the
// last call.
bool CanvasWasRestored();

// The page's clock (performance.now()), in milliseconds.
double NowMs();

// Waits for the first animation frame that starts at or after dueMs on the
// page's clock, and at least for the next one; returns that frame's start.
// Animation frames stop while the page is hidden, and so does this wait.
// Suspends.
double WaitForAnimationFrame(double dueMs);

// Waits on a timer until dueMs on the page's clock, letting the browser run
// meanwhile; returns the time it woke. Asks for no animation frame, so the
// page's renderer and the browser's compositor rest. A hidden page's timers
// may be held back to one a second. Suspends.
double WaitForTime(double dueMs);

// Lets the browser run whatever is waiting, then returns. Suspends.
void Yield();

// Whether the page is visible and has the keyboard. It has it from a focus
// event, a click, a tap or a key in the page until it loses it (blur).
bool Active();

// Returns once an input event has come (a key, a touch button, the keyboard
// lost), the page has become active, the canvas was given back, a pad was
// connected, the page changed its size, a language button was clicked, or
// timeoutMs has passed; with no timeout when it is negative. Any of those
// that came since the last wait, while the game ran, ends it at once.
// Suspends.
inline constexpr int kNoTimeout = -1;
void WaitForEvent(int timeoutMs);

// Takes the oldest input event not yet taken into event; false when there
// is none. Presses repeated by a held key are not reported. When the page
// loses the keyboard, the keyboard and the touch buttons each let go of
// every key.
bool NextInputEvent(InputEvent& event);

// Reads every pad slot; a slot without a pad reads as not connected.
void ReadPads(std::span<PadReading, kPadSlots> pads);

// Says in the page, over the frozen picture, that the game is paused
// (Module.showPaused), or takes that away.
void ShowPaused(bool paused);

// Sends the page a key event as the browser would for the key with the given
// KeyboardEvent.code, for tools that drive the game without a player.
void DispatchKey(std::string_view webCode, bool down);

// Keeps a copy of the canvas's pixels as Module.shownFrames[name].
void KeepShownFrame(std::string_view name);

// The languages the page asks for, most wanted first, joined by spaces:
// the address's ?lang= where it has one, else the one kept in the page's
// storage under the given key, else the browser's (navigator.languages).
std::string WantedLanguages(std::string_view key);

// A choice of the player's kept in the page's storage under the key (see
// Keep); empty for none, or where the page may not use its storage.
std::string Kept(std::string_view key);

// Keeps a choice of the player's (a language, a speed) in the page's
// storage under the key, for the next visit; nothing where the page may not
// use its storage.
void Keep(std::string_view key, std::string_view value);

// Offers the page's language buttons (Module.offerLanguages) the languages
// by their codes, the one shown now given by its index. A button's click
// calls kit_web_choose_language with the index of the one it chose.
void OfferLanguages(std::span<const std::string_view> codes, int shown);

// Offers the page's speed controls (Module.offerSpeeds) the speeds, in
// percent, the one played at now given by its index. A change of a control
// calls kit_web_choose_speed with the index of the one it chose.
void OfferSpeeds(std::span<const std::string_view> percents, int shown);

// What the page's address holds after its # (Module.readLinkedReplay): no
// replay, a replay's text, or something that is none.
enum class LinkedReplay { kNone, kTaken, kRefused };

// Reads the replay the address holds: its text into text, at most most
// bytes of it, or why the address holds none the page can read (it is not
// base64url, not compressed, or longer). Suspends.
LinkedReplay ReadLinkedReplay(std::size_t most, std::string& text);

// Tells the page (Module.showReplay) that a replay from the address plays,
// or that the address's was refused, and why.
enum class ReplayShown { kPlaying, kRefused };
void ShowReplay(ReplayShown shown, std::string_view why);

// Offers the page's share buttons (Module.offerSharing) the run so far as
// a replay's text, which they ask for through kit_web_replay_so_far.
void OfferSharing();

}  // namespace kit::browser

// The page's script, as browser.cpp calls it: strings as their bytes and
// length, flags and results as 0 or 1, structures as the words above.
extern "C" {
int kit_browser_start();
void kit_browser_add_key(const char* name, int length, int code, int gameKey);
int kit_browser_take_instance_lock(const char* name, int length);  // suspends
void kit_browser_release_instance_lock();
void kit_browser_say(const char* line, int length);
void kit_browser_note(const char* line, int length);
// rects: count PixelRects, each [left, top, right, bottom].
void kit_browser_show(const std::uint32_t* rgba, int width, int height, const int* rects,
                      int count);
int kit_browser_canvas_was_restored();
void kit_browser_tell_texts(const char* lines, int length);
double kit_browser_now_ms();
double kit_browser_wait_for_animation_frame(double dueMs);  // suspends
double kit_browser_wait_for_time(double dueMs);             // suspends
void kit_browser_yield();                                   // suspends
int kit_browser_active();
void kit_browser_wait_for_event(int timeoutMs);  // suspends
// event: an InputEvent's four words.
int kit_browser_next_input_event(std::int32_t* event);
// readings: slots PadReadings' four words each.
void kit_browser_read_pads(std::int32_t* readings, int slots);
void kit_browser_show_paused(int paused);
void kit_browser_dispatch_key(const char* name, int length, int down);
void kit_browser_keep_shown_frame(const char* name, int length);
// Writes at most size bytes of the code into code; returns how many.
int kit_browser_wanted_language(const char* key, int keyLength, char* code, int size);
// Writes at most size bytes of the value into value; returns how many.
int kit_browser_kept(const char* key, int keyLength, char* value, int size);
void kit_browser_keep(const char* key, int keyLength, const char* value, int length);
// codes: the languages' codes, each followed by one space.
void kit_browser_offer_languages(const char* codes, int length, int shown);
// percents: the speeds, each followed by one space.
void kit_browser_offer_speeds(const char* percents, int length, int shown);
// Gives the LinkedReplay, the bytes of the text or the reason in *length.
int kit_browser_read_linked_replay(int most, int* length);  // suspends
// Writes the text or the reason just read, length bytes, into text.
void kit_browser_take_linked_replay(char* text, int length);
void kit_browser_show_replay(int playing, const char* why, int length);
void kit_browser_offer_sharing();
}
