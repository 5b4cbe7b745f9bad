// The Xlib calls the SDL host makes itself, on the connection SDL's X11
// driver opened: SDL hands out its display, and the calls come from the
// same library SDL loaded at run time (neither SDL nor the kit links it).
//
// Every failed request of the connection comes to one handler (x11_link.cpp),
// which notes its serial here: the host's own requests are told apart from
// SDL's by their serials (see x11_link.h).
#pragma once

#include <SDL.h>
#include <X11/Xlib.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xrandr.h>

namespace kit::sdl {

struct Xlib {
  decltype(&XInternAtom) internAtom = nullptr;
  decltype(&XGetWindowProperty) getWindowProperty = nullptr;
  decltype(&XFree) free = nullptr;
  decltype(&XSync) sync = nullptr;
  decltype(&XFlush) flush = nullptr;
  decltype(&XEventsQueued) eventsQueued = nullptr;
  decltype(&XSetErrorHandler) setErrorHandler = nullptr;
  decltype(&XSetIOErrorHandler) setIoErrorHandler = nullptr;
  decltype(&XGetGeometry) getGeometry = nullptr;
  decltype(&XGetWindowAttributes) getWindowAttributes = nullptr;
  decltype(&XSelectInput) selectInput = nullptr;
  decltype(&XCreateGC) createGc = nullptr;
  decltype(&XFreeGC) freeGc = nullptr;
  decltype(&XCreateImage) createImage = nullptr;
  decltype(&XPutImage) putImage = nullptr;
  // From libXext, which SDL's X11 driver loads too; all null without it.
  decltype(&XShmQueryExtension) shmQueryExtension = nullptr;
  decltype(&XShmAttach) shmAttach = nullptr;
  decltype(&XShmDetach) shmDetach = nullptr;
  decltype(&XShmCreateImage) shmCreateImage = nullptr;
  decltype(&XShmPutImage) shmPutImage = nullptr;
  // From libXrandr, which SDL's X11 driver loads too; all null without it.
  decltype(&XRRQueryExtension) randrQueryExtension = nullptr;
  decltype(&XRRQueryVersion) randrQueryVersion = nullptr;
  decltype(&XRRGetMonitors) randrGetMonitors = nullptr;
  decltype(&XRRFreeMonitors) randrFreeMonitors = nullptr;
};

// Xlib, loaded once for the process's life; null where it or one of its
// calls above cannot be had.
const Xlib* LoadedXlib();

// The failed requests of the process's X connections: their serials, the
// most recent ones kept. Noted by the error handler; asked by whoever made
// requests that must not fail unseen.
void NoteRefusedRequest(unsigned long serial);
// Whether a request with a serial from first to last failed.
bool RequestRefused(unsigned long first, unsigned long last);

// The X display and window of an SDL window; null and 0 where the window is
// not on X11.
Display* X11DisplayOf(SDL_Window* window);
::Window X11WindowOf(SDL_Window* window);

}  // namespace kit::sdl
