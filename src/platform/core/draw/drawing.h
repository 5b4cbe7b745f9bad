// A frame's drawing, kept as the list of what it draws: fills, and glyphs
// each at its place in its colour. The list is drawn into the canvas only
// when the frame is finished, and then only where it differs from the list
// of the last frame shown.
//
// The game redraws every frame whole, yet from one frame to the next only a
// few glyphs come out different: a digit of the time, the falling symbol,
// the star when it moves. Comparing this frame's list with the last one
// finds them (the damage); only those rectangles are cleared, drawn again
// from the list and sent to the screen. A frame like the last has no damage
// and draws nothing.
//
// The picture comes out byte for byte as a whole clear and redraw would
// make it, whatever the order and overlaps of the calls: in a rectangle of
// damage every call that touches it is drawn again, in order, cut to it;
// outside, every call that touches a pixel is matched in order by an equal
// call of the last frame, so the last call to touch it, which sets it, is
// the same. Where that cannot be known (the canvas was lost, this frame or
// the last did not begin by clearing the whole picture, a caller drew in
// the canvas itself) the frame is drawn whole over the canvas as it stands.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "platform/core/draw/damage.h"
#include "platform/core/draw/picture.h"

namespace kit {

struct AtlasGlyph;

// One call's part of the picture: a fill of the area, or a glyph's ink.
struct DrawOp {
  const AtlasGlyph* glyph = nullptr;  // null for a fill
  PixelRect area;                     // the pixels it may set, cut to the picture
  int inkLeft = 0;                    // a glyph's ink's top-left corner, uncut
  int inkTop = 0;
  unsigned int color = 0;  // 0xRRGGBB

  friend bool operator==(const DrawOp&, const DrawOp&) = default;
};

class FrameDrawing {
 public:
  // More calls than this in one frame are drawn as they come, and the frame
  // is shown whole: the lists stay a fixed size and steady frames allocate
  // nothing.
  static constexpr std::size_t kMaxOps = 2048;

  FrameDrawing();

  // ClearDrawScreen's and DrawString's parts of the frame.
  void Fill(const PixelRect& rect, unsigned int color);
  void Text(int sizePx, int x, int y, std::string_view utf8, unsigned int color);

  // The canvas with everything drawn so far in this frame, for a caller
  // that reads it (SaveBackBuffer) or draws in it itself (callerDraws); in
  // the second case the frame is shown whole.
  Picture DrawnSoFar(bool callerDraws);

  // Ends the frame: draws it into the canvas and says what changed since
  // the last frame shown. showWhole: the host needs the whole picture (the
  // canvas may no longer hold that frame), so this one is drawn and shown
  // whole; so it is too without damage tracking (trackDamage off).
  const Damage& Finish(bool showWhole, bool trackDamage);

  // Draws the last frame shown again, whole, into a canvas that lost it,
  // between frames. False where it cannot be drawn from its list.
  bool RedrawShown();

  // What the last Finish said.
  const Damage& LastDamage() const { return damage_; }

 private:
  void Add(const DrawOp& op);

  std::vector<DrawOp> drawing_;  // this frame's, so far
  std::vector<DrawOp> shown_;    // the last frame's
  bool shownIsCanvas_ = false;   // the canvas holds shown_ drawn from its start
  bool drawingThrough_ = false;  // this frame goes straight into the canvas
  bool listed_ = true;           // drawing_ holds all this frame drew
  Damage damage_;
};

}  // namespace kit
