// The frame's drawing list on its own, over plain memory: whatever the
// frame does, the canvas must come out as a clear and redraw of the whole
// frame makes it, and the damage must cover every pixel that changed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <vector>

#include "platform/core/draw/damage.h"
#include "platform/core/draw/drawing.h"
#include "platform/core/draw/picture.h"

namespace {

using kit::PixelRect;

constexpr std::uint32_t kGarbage = 0x12345678;

struct Fill {
  PixelRect rect;
  unsigned int color;
};
using Frame = std::vector<Fill>;

const Fill kClear{kit::kWholePicture, 0x000000};

class FrameDrawingTest : public ::testing::Test {
 protected:
  FrameDrawingTest() {
    for (auto& buffer : buffers_) {
      buffer.assign(static_cast<std::size_t>(kit::kPictureWidthPx) * kit::kPictureHeightPx, 0);
    }
  }

  kit::Picture CanvasOf(std::vector<std::uint32_t>& buffer) const {
    return kit::Picture{buffer.data(), kit::kPictureWidthPx, kit::kArgbWords};
  }

  // The host moves the canvas to new memory that holds no picture.
  void LoseTheCanvas() {
    current_ = 1 - current_;
    std::fill(buffers_[current_].begin(), buffers_[current_].end(), kGarbage);
  }

  void Draw(const Frame& frame) {
    for (const Fill& fill : frame) {
      drawing_.Fill(fill.rect, fill.color);
    }
  }

  std::span<const PixelRect> Show(const Frame& frame, kit::FinishAs how = {}) {
    Draw(frame);
    return drawing_.Finish(how).Rects();
  }

  const std::vector<std::uint32_t>& Canvas() const { return buffers_[current_]; }

  // The frames drawn whole, one over the other, on a black picture.
  std::vector<std::uint32_t> Expected(std::initializer_list<Frame> frames) const {
    std::vector<std::uint32_t> buffer(Canvas().size(), kit::kArgbWords.Pixel(0, 0, 0));
    const kit::Picture picture = CanvasOf(buffer);
    for (const Frame& frame : frames) {
      for (const Fill& fill : frame) {
        kit::FillRect(picture, fill.rect,
                      picture.layout.Pixel(fill.color >> 16 & 0xFF, fill.color >> 8 & 0xFF,
                                           fill.color & 0xFF));
      }
    }
    return buffer;
  }

  std::vector<std::uint32_t> buffers_[2];
  int current_ = 0;
  kit::FrameDrawing drawing_{[this] { return CanvasOf(buffers_[current_]); }};
};

using kit::IsWholePicture;

TEST_F(FrameDrawingTest, AFrameLikeTheLastSendsOnlyWhatDiffers) {
  const Frame first{kClear, {{10, 10, 20, 20}, 0xFF0000}, {{100, 100, 120, 110}, 0x00FF00}};
  const Frame second{kClear, {{10, 10, 20, 20}, 0xFF0000}, {{300, 200, 320, 210}, 0x00FF00}};
  EXPECT_TRUE(IsWholePicture(Show(first)));  // nothing shown before it
  const std::span<const PixelRect> damage = Show(second);
  EXPECT_EQ(std::vector<PixelRect>(damage.begin(), damage.end()),
            (std::vector<PixelRect>{first[2].rect, second[2].rect}));
  EXPECT_EQ(Canvas(), Expected({second}));
  // Drawn once more, the same frame changes nothing.
  EXPECT_TRUE(Show(second).empty());
  EXPECT_EQ(Canvas(), Expected({second}));
}

TEST_F(FrameDrawingTest, MoreCallsThanTheListHoldsAreDrawnAndTheNextFrameIsDrawnWhole) {
  // A clear and then one-pixel fills along the rows, more than the list
  // holds; the next frame is the part that fitted in the list.
  Frame crowded{kClear};
  for (int i = 0; crowded.size() < kit::FrameDrawing::kMaxOps + 52; ++i) {
    crowded.push_back({{i % 640, i / 640 * 2, i % 640 + 1, i / 640 * 2 + 1}, 0xFFFFFF});
  }
  const Frame listed(crowded.begin(), crowded.begin() + kit::FrameDrawing::kMaxOps);
  EXPECT_TRUE(IsWholePicture(Show(crowded)));
  EXPECT_EQ(Canvas(), Expected({crowded}));
  // The calls past the list are gone from this frame: not knowing them,
  // the comparison must not take the last frame for this one.
  EXPECT_TRUE(IsWholePicture(Show(listed)));
  EXPECT_EQ(Canvas(), Expected({listed}));
}

TEST_F(FrameDrawingTest, AReadInTheMiddleOfAFrameSeesItSoFarAndTheRestStillCounts) {
  const Fill a{{10, 10, 40, 40}, 0xFF0000};
  const Fill b{{20, 20, 60, 60}, 0x0000FF};
  Show({kClear, a});
  Draw({kClear, a});
  const kit::Picture soFar = drawing_.ReadSoFar();
  EXPECT_EQ(soFar.pixels, buffers_[current_].data());
  EXPECT_EQ(Canvas(), Expected({{kClear, a}}));
  EXPECT_TRUE(IsWholePicture(Show({b})));
  EXPECT_EQ(Canvas(), Expected({{kClear, a, b}}));
  // The frame read was still listed whole: the next one like it changes
  // nothing.
  EXPECT_TRUE(Show({kClear, a, b}).empty());
  EXPECT_EQ(Canvas(), Expected({{kClear, a, b}}));
}

TEST_F(FrameDrawingTest, ALostCanvasGetsTheWholeFrame) {
  const Frame frame{kClear, {{10, 10, 40, 40}, 0xFF0000}, {{600, 400, 640, 480}, 0x00FF00}};
  Show(frame);
  // Lost while the frame was drawn: the host says to show it whole.
  LoseTheCanvas();
  EXPECT_TRUE(IsWholePicture(Show(frame, {.showWhole = true})));
  EXPECT_EQ(Canvas(), Expected({frame}));
  // Lost between frames: drawn again from the last frame's list, so the
  // next frame like it still changes nothing.
  LoseTheCanvas();
  drawing_.RedrawShown();
  EXPECT_EQ(Canvas(), Expected({frame}));
  EXPECT_TRUE(Show(frame).empty());
}

TEST_F(FrameDrawingTest, AFrameWithoutAWholeClearDrawsOverTheLastAndSendsWhatItDraws) {
  const Frame first{kClear, {{10, 10, 40, 40}, 0xFF0000}};
  const Frame over{{{30, 30, 50, 50}, 0x00FF00}, {{200, 10, 210, 20}, 0x0000FF}};
  Show(first);
  const std::span<const PixelRect> damage = Show(over);
  EXPECT_EQ(std::vector<PixelRect>(damage.begin(), damage.end()),
            (std::vector<PixelRect>{over[0].rect, over[1].rect}));
  EXPECT_EQ(Canvas(), Expected({first, over}));
  // Its list does not say the whole picture: the next frame is drawn whole.
  const Frame after{kClear, {{10, 10, 40, 40}, 0xFF0000}};
  EXPECT_TRUE(IsWholePicture(Show(after)));
  EXPECT_EQ(Canvas(), Expected({after}));
}

}  // namespace
