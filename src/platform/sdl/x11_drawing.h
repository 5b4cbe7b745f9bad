// Drawing on the X server, where the X11 link shows the pictures (see
// drawing_path.h) and the server offers X RENDER 0.10 or later for the
// window's visual: the frame goes as its list (drawing.h) rather than its
// pixels. Each rectangle of damage is a clip, then every fill and glyph
// that touches it, in the list's order; a whole picture is its black bars
// and then every call. A fill is a RenderFillRectangles, a run of glyphs
// of one colour a RenderCompositeGlyphs16 from a solid source, the glyphs
// 1-bit ink (PictStandardA1) uploaded into a glyph set of the connection
// the first time a frame draws them. For 1-bit ink over an opaque solid
// source the server's Over sets exactly the ink's pixels to the colour, so
// the window is the kit's picture pixel for pixel. Scaled, each factor has
// a glyph set of its own, every ink pixel a factor x factor block, and the
// fills and places are scaled alike: nearest neighbour, as the pixels'
// scaling is. A menu goes in a few hundred bytes instead of 1.2 MB.
//
// Every request is noted in the connection's request log (xlib.h), which
// says later whether the server refused one.
#pragma once

#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "platform/core/for_hosts.h"
#include "platform/core/host.h"
#include "platform/sdl/xlib.h"

namespace kit::sdl {

class X11Drawing {
 public:
  // The server's drawing in the window; none where the server does not
  // offer it for the window's visual.
  static std::unique_ptr<X11Drawing> Of(const XTarget& target);
  ~X11Drawing();
  X11Drawing(const X11Drawing&) = delete;
  X11Drawing& operator=(const X11Drawing&) = delete;

  // Has the server draw a frame from its whole list into the window of the
  // size, in the window's rectangles its damage of the picture covers (the
  // whole window, bars and all, where the damage is the whole picture),
  // without waiting.
  void Draw(std::span<const DrawOp> ops, std::span<const PixelRect> damage, int width, int height);

  // For tests: the server lets go of the window's picture drawn on, as a
  // server that stops drawing would.
  void LoseOnTheServer();

 private:
  X11Drawing(const XTarget& target, XRenderPictFormat* ink);

  // The glyphs uploaded so far at one factor.
  struct Glyphs {
    int scale;
    GlyphSet set;
    std::vector<bool> uploaded;  // by the glyph's index (GlyphIndex)
  };

  // The glyph set at the factor, with every glyph of the ops uploaded that
  // touches the damage.
  GlyphSet GlyphsFor(std::span<const DrawOp> ops, std::span<const PixelRect> damage, int scale);
  ::Picture SourceOf(unsigned int color);
  // Sends the run of glyphs gathered, if any.
  void SendRun(::Picture source);

  XTarget target_;
  ::Picture window_ = 0;
  XRenderPictFormat* ink_;  // 1 bit a pixel
  std::vector<Glyphs> sets_;
  std::vector<std::pair<unsigned int, ::Picture>> sources_;  // a solid source a colour
  // A frame's requests in the making, kept for the next.
  std::vector<XGlyphElt16> run_;
  std::vector<unsigned short> ids_;
  std::vector<char> inkBytes_;
};

}  // namespace kit::sdl
