// Full screen and back, for F11 and Alt+Enter and for a start in full
// screen.
//
// Full screen is the desktop's own mode, the picture scaled to it by the
// largest whole factor as in any window. On X11 it is the window manager
// that gives a window the screen, when asked through EWMH's _NET_WM_STATE;
// where no window manager answers that request (a kiosk, an arcade cabinet,
// a bare xinit session), SDL's full screen would only pretend, drawing for
// the screen's size into a window that keeps its own. There the kit itself
// gives the window the screen's place and size. Either way F11 again gives
// back the window as it was.
#pragma once

#include <SDL.h>

#include "platform/core/draw/picture.h"

namespace kit::sdl {

// What full screen needs to give the window back. One per window, kept
// while it lives; a value of its own, not SDL's, says which way the window
// went full screen.
struct FullScreen {
  bool coveredByKit = false;  // full screen, the kit's own way
  // The window's place and size when it last went full screen.
  SDL_Rect windowed{SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kPictureWidthPx,
                    kPictureHeightPx};
};

// Whether the window is in full screen, either way.
bool InFullScreen(SDL_Window* window, const FullScreen& state);

// Full screen, the window manager's way where one answers, else the kit's;
// nothing if it is full screen already. Works on a hidden window too, which
// then shows in full screen.
void EnterFullScreen(SDL_Window* window, FullScreen& state);

// Back in the window, at the place and size it had; nothing if it is not
// full screen. Where the desktop refuses, the window stays as it is.
void LeaveFullScreen(SDL_Window* window, FullScreen& state);

// After a message of the X server's (SDL_SYSWMEVENT, which the kit's own
// full screen turns on): where it tells of a new size of the screen or of
// a monitor, the window the kit made cover the screen covers the new one.
// A window manager's full screen is the window manager's to fit.
void FollowTheScreen(SDL_Window* window, const FullScreen& state, const SDL_SysWMmsg& message);

// What F11 and Alt+Enter do.
void ToggleFullScreen(SDL_Window* window, FullScreen& state);

}  // namespace kit::sdl
