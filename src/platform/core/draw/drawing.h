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
#include <functional>
#include <span>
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

// How a frame ends (see Finish).
struct FinishAs {
  // The canvas may no longer hold the last frame shown (it moved), or the
  // window lost its copy of it: the frame is drawn and shown whole.
  bool showWhole = false;
  // Off, every frame is drawn and shown whole, as a clear and redraw of the
  // whole picture would be.
  bool trackDamage = true;
};

class FrameDrawing {
 public:
  // More calls than this in one frame are drawn as they come, and the frame
  // is shown whole: the lists stay a fixed size and steady frames allocate
  // nothing.
  static constexpr std::size_t kMaxOps = 2048;

  // Where the frame is drawn, asked for each time it is drawn in, since it
  // may move between frames (see host.h's Canvas); it is asked for only
  // then, so that a frame waits for it no earlier than it must.
  explicit FrameDrawing(std::function<Picture()> canvas);

  // ClearDrawScreen's and DrawString's parts of the frame: a fill, and one
  // glyph of the atlas with its ink's top-left corner at the place given,
  // each cut to the picture. The glyph is kept by its address, which the
  // atlas's keep while the program runs.
  void Fill(const PixelRect& rect, unsigned int color);
  void Glyph(const AtlasGlyph& glyph, int inkLeft, int inkTop, unsigned int color);

  // Ends the frame: draws it into the canvas and says what changed since
  // the last frame shown.
  const Damage& Finish(const FinishAs& how);

  // Draws the last frame shown again, whole, into a canvas that lost it,
  // between frames, where its list says all of it; elsewhere the canvas
  // stays as it is and the next frame is drawn whole.
  void RedrawShown();

  // What the last Finish said.
  const Damage& LastDamage() const { return damage_; }

  // The last frame shown, as its list. Whole where the list says all of
  // the picture (the frame began with a clear of the whole picture, and
  // every call of it was listed); elsewhere the canvas holds more than it
  // says. Asked between frames: during one, it says nothing whole.
  struct Shown {
    std::span<const DrawOp> ops;
    bool whole = false;
  };
  Shown LastShown() const { return {shown_, stage_ == Stage::kListedOverShown}; }

  // The canvas with everything drawn so far in this frame, for a caller
  // that reads it (SaveBackBuffer, a test). The rest of the frame is then
  // drawn as it comes.
  Picture ReadSoFar();
  // The same for a test that draws in it itself what the kit has no call
  // for: the list no longer says the whole frame, which is shown whole.
  Picture DrawInSoFar();

 private:
  // Where this frame's calls go, and what the canvas holds.
  enum class Stage {
    // Listed only, not drawn yet; the canvas holds the last frame, drawn
    // from its list whole (after a clear of the whole picture), so that a
    // frame like it needs only their differences drawn.
    kListedOverShown,
    // Listed only; the canvas holds something the last list does not say
    // whole (that frame did not begin with a clear, or was not all listed,
    // or the canvas was lost and could not be drawn again).
    kListed,
    // Drawn into the canvas as they come (it was read), and listed too.
    kDrawnAndListed,
    // Drawn as they come, and the list is not the whole frame (it ran
    // full, or a caller drew in the canvas itself).
    kDrawnUnlisted,
  };

  // How a frame ends, by where its calls went and what the canvas holds
  // (see Finish). Each but kNothingDrawn has a step that draws what is
  // left to draw and says the damage.
  enum class Ending {
    // Drawn as they came, and shown whole. A canvas that moved under the
    // frame gets it again from its list, where the list holds it all.
    kDrawnAsItCame,
    // Listed, and no call came: the canvas still holds what was shown.
    kNothingDrawn,
    // Listed, not beginning with a clear of the whole picture: drawn over
    // the last frame, and only what it draws changes.
    kDrawnOver,
    // Listed, and to be shown whole (damage is not tracked, or the canvas
    // moved), or over a canvas that does not hold the last frame whole:
    // drawn whole.
    kDrawnWhole,
    // Listed, beginning with a clear, over the last frame drawn whole:
    // only where the two lists differ is drawn again and shown.
    kDifferences,
  };

  Ending EndingOf(const FinishAs& how) const;
  void ShowDrawnAsItCame(bool canvasMoved);
  void DrawOver();
  void DrawWhole();
  void DrawDifferences();

  void Add(const DrawOp& op);
  // Draws the list so far into the canvas, from which on the calls are
  // drawn as they come.
  Picture DrawThrough();

  std::function<Picture()> canvas_;
  std::vector<DrawOp> drawing_;  // this frame's, so far
  std::vector<DrawOp> shown_;    // the last frame's
  Stage stage_ = Stage::kListed;
  Damage damage_;
};

}  // namespace kit
