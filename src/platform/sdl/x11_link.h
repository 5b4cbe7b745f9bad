// The window's pictures on the X connection, on the surface path: every
// picture the host shows on X11 goes through here, whole or in rectangles,
// scaled or not. SDL keeps the window, its events and the pads; it is never
// asked for a window surface there, so it never puts an image itself.
//
// Drawn by the server. Where the server offers X RENDER, the frame goes as
// its list (drawing.h) rather than its pixels: each rectangle of damage is
// a clip, then every fill and glyph that touches it, in the list's order;
// a whole picture is its black bars and then every call. A fill is a
// RenderFillRectangles, a run of glyphs of one colour a
// RenderCompositeGlyphs16 from a solid source, the glyphs 1-bit ink
// (PictStandardA1) uploaded into a glyph set of the connection the first
// time a frame draws them. For 1-bit ink over an opaque solid source the
// server's Over sets exactly the ink's pixels to the colour, so the window
// is the kit's picture pixel for pixel. Scaled, each factor has a glyph
// set of its own, every ink pixel a factor x factor block, and the fills
// and places are scaled alike: nearest neighbour, as the pixels' scaling
// is. A menu goes in a few hundred bytes instead of 1.2 MB. A frame whose
// list is not the whole picture goes as pixels, and so does everything
// once the server refused one of these requests.
//
// The image. The window's pixels live in an image of the window's size,
// which the host draws or scales the picture into. Where the X server can
// read this process's memory (MIT-SHM), the image is a shared memory
// segment and large rectangles go by reference; elsewhere (across ssh -X,
// a remote display, a server in another IPC namespace or one that refuses
// the segment for any reason) the image is plain memory and every rectangle
// goes in its request. Which of the two works is found out, not guessed:
// each new image attaches a segment and waits for the server's answer.
//
// Sending pixels. A put is written without waiting for the server: a plain one
// carries its pixels, so the image may be drawn in again at once; a shared
// one is read by the server later, so the image is written again only
// through PixelsToWrite. A put the server refuses is noted by its serial (see xlib.h):
// a refused shared put drops the shared memory for good, and the picture is
// shown whole again through the plain path; a refused drawing request
// ends drawing on the server for good, and the picture goes as pixels.
//
// Watching. SDL's event pump reads the connection, the pads and SDL's own
// queue, and on a frame that changes nothing it costs more than the frame.
// The sleep between frames watches the connection and one more socket (the
// instance lock's) instead, so that the next frame knows whether anything
// came at all (see pump_schedule.h).
#pragma once

#include <SDL.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <span>

#include "platform/core/for_hosts.h"
#include "platform/core/host.h"

namespace kit::sdl {

class X11Link {
 public:
  // The window's link; none where the window is not on X11, or where its
  // visual is not four bytes a pixel with a byte a colour (SDL then shows
  // its own surface).
  static std::unique_ptr<X11Link> Of(SDL_Window* window);
  ~X11Link();
  X11Link(const X11Link&) = delete;
  X11Link& operator=(const X11Link&) = delete;

  // Makes the image anew at the window's size, after the window opened or
  // changed its size, and finds out again whether the server reads shared
  // memory (unless it refused it before). False when no memory could be
  // had for it.
  bool MakeImage(int width, int height);
  // The image's pixels, to be written: once the server has read every
  // shared put sent so far from them, at once where it is known to have,
  // else after a round trip.
  std::uint32_t* PixelsToWrite();
  int PitchPx() const;
  int Width() const;
  int Height() const;
  const PixelLayout& Layout() const { return layout_; }
  bool SharesMemory() const;

  // Sends the image's rectangles to the window, without waiting.
  void Put(std::span<const WindowRect> rects);

  // Whether the server draws the frames from their lists: it offers RENDER
  // 0.10 or later for the window's visual and refused none of it yet.
  bool DrawsOnTheServer() const;
  // Has the server draw a frame from its whole list, in the window's
  // rectangles its damage of the picture covers (the whole window, bars
  // and all, where the damage is the whole picture), without waiting.
  void Draw(std::span<const DrawOp> ops, std::span<const PixelRect> damage);

  enum class Refusal {
    Nothing,
    SharedMemory,  // a shared put was refused: the next image is made in plain memory
    Plain,         // a put with its pixels in it was refused
    Drawing,       // a request drawing on the server was refused: pixels from now on
  };
  // Whether a request sent since the last call was refused, as far as Xlib
  // has read the server's answers. After a refusal the image must be made anew.
  Refusal TakeRefusal();

  // For tests: the server lets go of the shared memory while the link
  // goes on using it, as a server that stops honouring it would.
  void DetachOnTheServer();
  // For tests: the server lets go of the window's picture the link draws
  // on, as a server that stops drawing would.
  void LoseTheDrawingOnTheServer();

  // Sleeps for the time given, watching the connection and the other
  // socket (none if negative). True if the whole sleep passed with nothing
  // to read on either; false as soon as something came, or a signal.
  bool SleepWatching(std::chrono::nanoseconds time, int otherSocket);

  // Whether Xlib holds events it read already, which no sleep sees: the
  // link's own flushes and round trips read the connection too.
  bool HoldsEvents() const;

 private:
  // The connection, the window and the image, in Xlib's types, which only
  // x11_link.cpp sees.
  struct Connection;

  X11Link(std::unique_ptr<Connection> connection, const PixelLayout& layout);

  std::unique_ptr<Connection> c_;
  PixelLayout layout_;
};

}  // namespace kit::sdl
