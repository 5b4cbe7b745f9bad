// What the tests in real windows look for in the game's pictures: its
// colours, and the regions of the window that its texts cover.
#pragma once

// GoogleTest before Xlib, whose macros (None, Bool) would break it.
#include <gtest/gtest.h>

#include <vector>

#include "x_session.h"

namespace e2e {

constexpr Rgb kWhite{255, 255, 255};
constexpr Rgb kRed{255, 0, 0};
constexpr Rgb kGreen{0, 255, 0};
constexpr Rgb kBlue{0, 0, 255};
constexpr Rgb kYellow{255, 255, 0};
constexpr Rgb kMagenta{255, 0, 255};
constexpr Rgb kSalmon{255, 120, 110};

// A region of the window that some text in one colour covers, at least in
// part: a change of font version moves a glyph's pixels, not its place.
struct Region {
  const char* what;
  int x0, y0, x1, y1;
  Rgb colour;
  int least = 20;  // pixels of the colour that show the text is there
};

// Where the menu's texts stand, in the Linux build's window and the
// Windows build's alike.
const Region kTitle{"the title", 55, 120, 600, 154, kYellow};
const Region kCursorOnGame{"⇒ beside ゲーム", 350, 300, 370, 320, kGreen};
const Region kCursorOnTutorial{"⇒ beside チュートリアル", 350, 330, 370, 350, kGreen};

inline bool Drawn(const std::vector<Rgb>& pixels, const Region& r) {
  return CountNear(pixels, r.x0, r.y0, r.x1, r.y1, r.colour) >= r.least;
}

inline void ExpectDrawn(const std::vector<Rgb>& pixels, const std::vector<Region>& regions) {
  for (const Region& r : regions) {
    EXPECT_GE(CountNear(pixels, r.x0, r.y0, r.x1, r.y1, r.colour), r.least) << r.what;
  }
}

inline void ExpectNotDrawn(const std::vector<Rgb>& pixels, const Region& r) {
  EXPECT_EQ(CountNear(pixels, r.x0, r.y0, r.x1, r.y1, r.colour), 0) << r.what;
}

}  // namespace e2e
