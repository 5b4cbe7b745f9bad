// The Xlib calls the SDL host makes itself, on the connection SDL's X11
// driver opened: SDL hands out its display, and the calls come from the
// same libraries SDL loaded at run time (neither SDL nor the kit links
// them).
//
// X's failures have their home here. Every failed request of a connection
// comes to one handler, which notes its serial for that connection. The
// host's own requests are told apart from SDL's by their serials: each
// part that makes them notes the serials it used, and what kind of request
// they were, in the connection's request log, which says which kinds the
// server refused. Serials start again with each connection. A lost
// connection ends the process.
#pragma once

#include <SDL.h>
#include <X11/Xlib.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xext.h>
#include <X11/extensions/Xrandr.h>
#include <X11/extensions/Xrender.h>

#include <optional>

namespace kit::sdl {

// The libraries the calls come from. Xlib's own are all needed; each
// extension's are had all or none (none where its library is missing).
enum XLibrary { kLibX11, kLibXext, kLibXrandr, kLibXrender, kXLibraries };

// Every call the host makes, one row each: its library, its name, and the
// member of Xlib that holds it.
#define KIT_XLIB_CALLS(ROW)                                             \
  ROW(kLibX11, XInternAtom, internAtom)                                 \
  ROW(kLibX11, XGetWindowProperty, getWindowProperty)                   \
  ROW(kLibX11, XFree, free)                                             \
  ROW(kLibX11, XSync, sync)                                             \
  ROW(kLibX11, XFlush, flush)                                           \
  ROW(kLibX11, XEventsQueued, eventsQueued)                             \
  ROW(kLibX11, XSetErrorHandler, setErrorHandler)                       \
  ROW(kLibX11, XSetIOErrorHandler, setIoErrorHandler)                   \
  ROW(kLibX11, XGetGeometry, getGeometry)                               \
  ROW(kLibX11, XGetWindowAttributes, getWindowAttributes)               \
  ROW(kLibX11, XSelectInput, selectInput)                               \
  ROW(kLibX11, XCreateGC, createGc)                                     \
  ROW(kLibX11, XFreeGC, freeGc)                                         \
  ROW(kLibX11, XCreateImage, createImage)                               \
  ROW(kLibX11, XPutImage, putImage)                                     \
  ROW(kLibXext, XSetExtensionErrorHandler, setExtensionErrorHandler)    \
  ROW(kLibXext, XShmQueryExtension, shmQueryExtension)                  \
  ROW(kLibXext, XShmAttach, shmAttach)                                  \
  ROW(kLibXext, XShmDetach, shmDetach)                                  \
  ROW(kLibXext, XShmCreateImage, shmCreateImage)                        \
  ROW(kLibXext, XShmPutImage, shmPutImage)                              \
  ROW(kLibXrandr, XRRQueryExtension, randrQueryExtension)               \
  ROW(kLibXrandr, XRRQueryVersion, randrQueryVersion)                   \
  ROW(kLibXrandr, XRRGetMonitors, randrGetMonitors)                     \
  ROW(kLibXrandr, XRRFreeMonitors, randrFreeMonitors)                   \
  ROW(kLibXrender, XRenderQueryExtension, renderQueryExtension)         \
  ROW(kLibXrender, XRenderQueryVersion, renderQueryVersion)             \
  ROW(kLibXrender, XRenderFindVisualFormat, renderFindVisualFormat)     \
  ROW(kLibXrender, XRenderFindStandardFormat, renderFindStandardFormat) \
  ROW(kLibXrender, XRenderCreatePicture, renderCreatePicture)           \
  ROW(kLibXrender, XRenderFreePicture, renderFreePicture)               \
  ROW(kLibXrender, XRenderCreateSolidFill, renderCreateSolidFill)       \
  ROW(kLibXrender, XRenderSetPictureClipRectangles, renderSetClip)      \
  ROW(kLibXrender, XRenderFillRectangles, renderFillRectangles)         \
  ROW(kLibXrender, XRenderCreateGlyphSet, renderCreateGlyphSet)         \
  ROW(kLibXrender, XRenderFreeGlyphSet, renderFreeGlyphSet)             \
  ROW(kLibXrender, XRenderAddGlyphs, renderAddGlyphs)                   \
  ROW(kLibXrender, XRenderCompositeText16, renderCompositeText16)

struct Xlib {
#define KIT_XLIB_MEMBER(library, name, member) decltype(&name) member = nullptr;
  KIT_XLIB_CALLS(KIT_XLIB_MEMBER)
#undef KIT_XLIB_MEMBER

  // Whether every call of the library was found.
  bool Has(XLibrary library) const {
    return found[library];
  }
  bool found[kXLibraries] = {};
};

// Xlib, loaded once for the process's life; null where it or one of its
// own calls cannot be had.
const Xlib* LoadedXlib();

// Has every failed request of the process's X connections noted, and a
// lost connection end the process, before SDL starts: SDL keeps the
// handlers it finds, and puts them back when it stops, which is when a
// failed request of its own still on its way may arrive. And an extension
// the server lacks is said nowhere: SDL asks for RandR without looking
// whether the server has it (an untrusted ssh -X hides it), and the
// player did not ask for that line; SDL does without. Nothing where there
// is no X display.
void HandleXlibFailures();

// Lets go of the failures noted on the display: a new connection's serials
// start again, and a connection may be given the memory of one closed.
// Called by whoever starts asking, before its first request.
void ForgetRefusals(Display* display);

// Whether a request of the connection with a serial from first to last
// failed, of the most recent failures kept.
bool RequestRefused(Display* display, unsigned long first, unsigned long last);

// What a run of the host's own requests was, which says what its refusal
// costs (see show.cpp).
enum class HostRequest {
  kPlainPut,   // pixels in the request
  kSharedPut,  // pixels in shared memory
  kDrawing,    // drawn by the server from the frame's list
};

// The kinds of the host's requests the server refused.
struct Refused {
  bool plainPut = false;
  bool sharedPut = false;
  bool drawing = false;

  bool Any() const { return plainPut || sharedPut || drawing; }
};

// Notes that the host's requests on the connection from the serial first
// up to the last one made were of the kind, for TakeRefusals.
void NoteRequests(Display* display, unsigned long first, HostRequest kind);

// Which kinds of the host's requests noted since the last call the server
// refused, as far as Xlib has read its answers: every refusal of them is
// told once, however many came and in whatever order. The requests it has
// answered are let go.
Refused TakeRefusals(Display* display);

// An X window of SDL's and what the host draws in it with: its connection,
// its visual and depth.
struct XTarget {
  const Xlib& x;
  Display* display;
  ::Window window;
  Visual* visual;
  int depth;
};

// The target of an SDL window; none where it is not on X11 or Xlib cannot
// be had.
std::optional<XTarget> XTargetOf(SDL_Window* window);

// The X display and window of an SDL window; null and 0 where the window is
// not on X11.
Display* X11DisplayOf(SDL_Window* window);
::Window X11WindowOf(SDL_Window* window);

}  // namespace kit::sdl
