// The game kit: window, back buffer, text, keyboard and random numbers.
//
// This header is the only door between the game and the machine. The game's
// code (main, screens, game, shared) includes it and the standard library,
// nothing else. It is implemented once, by the kit core in platform/core,
// which draws every frame into one 640 x 480 picture and leaves a platform's
// host (platform/sdl for the Linux desktop, platform/web for the browser,
// platform/win32 for Windows) only to open the window, feed it events and
// show the finished picture. The tests link the recording kit
// (tests/recording_kit) instead, which records every call. One is chosen at
// link time.
//
// Every operation returns 0 for success and -1 for a failure or, from
// ProcessMessage, a request to stop. The game calls them from one thread.
//
// Lifetime: ChangeWindowMode, then DxLib_Init, then any other operation, then
// DxLib_End once. Calls before a successful DxLib_Init fail (or, for the
// text and keyboard calls, do nothing).
#pragma once

#if defined(_WIN32)
#include <windows.h>
#define KIT_ENTRY WINAPI
#else
using HINSTANCE = void*;
using LPSTR = char*;
#define KIT_ENTRY
#endif

#if defined(__GNUC__)
#define KIT_PRINTF_FORMAT(fmt, first) __attribute__((format(printf, fmt, first)))
#else
#define KIT_PRINTF_FORMAT(fmt, first)
#endif

// The game's entry, supplied by the game. On Windows it is the process entry;
// elsewhere the kit's main calls it and turns its result and the kit's own
// failure record into the exit status.
int KIT_ENTRY WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int showCommand);

#if !defined(_WIN32)
constexpr int TRUE = 1;
constexpr int FALSE = 0;
#endif

// The client area that DxLib_Init opens and everything is drawn in, in pixels.
constexpr int kScreenWidthPx = 640;
constexpr int kScreenHeightPx = 480;

// The target of SetDrawScreen that the game draws to: the back buffer, shown
// by ScreenFlip.
constexpr int DX_SCREEN_BACK = -2;

// DirectInput keyboard scan codes of the keys the game reads. Every other key
// of the keyboard has its own code in 0..255 too and is reported the same way.
constexpr int kScanEscape = 0x01;
constexpr int kScanReturn = 0x1C;
constexpr int kScanUp = 0xC8;
constexpr int kScanLeft = 0xCB;
constexpr int kScanRight = 0xCD;
constexpr int kScanDown = 0xD0;

// A rectangle of the client area, right and bottom exclusive.
struct KitRect {
  int left;
  int top;
  int right;
  int bottom;
};

// --- Start-up, presentation, shut-down -------------------------------------

// Chooses windowed (TRUE) or full-screen (FALSE) mode for the coming
// DxLib_Init. 0 on success.
int ChangeWindowMode(int windowed);

// Opens the 640 x 480 window titled "DxLib", prepares drawing, text and
// keyboard input, and seeds GetRand from the millisecond clock. The back
// buffer starts black. 0 on success; -1 when the kit cannot start, and also
// when another instance of the program is already running for this user (no
// window is opened then). After a failure DxLib_End need not be called.
int DxLib_Init();

// Selects the drawing target. Only DX_SCREEN_BACK is offered: 0 for it, -1
// for anything else.
int SetDrawScreen(int target);

// Shows the back buffer. Returns at the program's frame rate, 60 frames per
// second: one display refresh where vsync holds that rate, otherwise paced by
// the kit's own clock; after a frame that stood still and showed nothing new
// it returns at once, for the next ProcessMessage waits instead. The back
// buffer's contents are undefined afterwards, so every frame clears and
// redraws it. 0 on success.
int ScreenFlip();

// Handles every pending window event and keyboard event. While the window is
// inactive (unfocused or minimised) it waits, using no CPU, until the window
// is active again. After a frame that stood still (SetStillScreenFlag) and
// showed nothing new, it first waits, using no CPU, until an event comes,
// and the frame runs as soon as one has. 0 normally; -1 once the window has been closed or the
// process was asked to stop (SIGINT, SIGTERM), and on every call after that.
int ProcessMessage();

// Says whether the screen drawn in this frame stands still (TRUE) or not
// (FALSE): from the next frame on, until a key or a pad's button goes down,
// every frame draws the same picture and changes nothing. Once such a frame
// shows nothing new, the kit may sleep in the next ProcessMessage until
// something happens (a key, a pad, the window uncovered, resized or
// closed). It holds for the frame under way only: ScreenFlip takes it, so a
// frame that does not say it anew does not stand still. 0 on success.
int SetStillScreenFlag(int still);

// Fills the rectangle of the back buffer, or all of it when rect is null,
// with black. 0 on success.
int ClearDrawScreen(const KitRect* rect = nullptr);

// Closes the window and releases the kit. 0 on success.
int DxLib_End();

// --- Keyboard ----------------------------------------------------------------

// Fills keys[0..255]: keys[k] is 1 when the key with scan code k is down, else
// 0. A key that was pressed and released again since the last snapshot reads
// 1 once, so no tap is lost. 0 on success.
int GetHitKeyStateAll(char* keys);

// 1 when the key with the given scan code is down, or was tapped and counted
// in the latest snapshot; else 0.
int CheckHitKey(int scanCode);

// --- Text --------------------------------------------------------------------

// Sets the pixel size of the default font for all later text. 0 on success.
int SetFontSize(int pixelSize);

// The colour value of red, green and blue, each 0..255 (clamped).
unsigned int GetColor(int red, int green, int blue);

// Draws UTF-8 text with the top-left corner of its first glyph's cell at
// (x, y), in the given colour and the current font size, without
// anti-aliasing. The edge colour has no effect on the default font. In a
// language other than Japanese, the game's own, the text's translation is
// drawn in its place, where the language has one. The glyphs are those of
// the game's texts and their translations at the sizes of
// shared/font_sizes.h, rasterised when the program was built; any other
// character, or any other size, draws nothing and takes no room. 0 on
// success.
int DrawString(int x, int y, const char* text, unsigned int color, unsigned int edgeColor = 0);

// Formats by the printf rules of the standard library into a bounded buffer
// (a longer result is cut off) and draws the result as DrawString does. The
// format is what is translated, the result is drawn as it comes.
int DrawFormatString(int x, int y, unsigned int color, const char* format, ...)
    KIT_PRINTF_FORMAT(4, 5);

// --- Random numbers ----------------------------------------------------------

// A uniformly distributed integer from 0 to max inclusive; 0 when max <= 0.
int GetRand(int max);
