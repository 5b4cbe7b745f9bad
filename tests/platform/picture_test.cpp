// The picture's placement in a window and its scaling with black bars,
// as every host shows it.
#include "platform/core/draw/picture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace {

TEST(Picture, PlacementTakesTheLargestWholeFactorCentred) {
  struct Case {
    int width;
    int height;
    kit::Placement expected;
  };
  for (const Case& c : {Case{640, 480, {1, 0, 0}}, Case{1279, 959, {1, 319, 239}},
                        Case{1280, 960, {2, 0, 0}}, Case{1920, 1080, {2, 320, 60}},
                        Case{3840, 2160, {4, 640, 120}}, Case{600, 400, {1, -20, -40}}}) {
    const kit::Placement got = kit::PlacementIn(c.width, c.height);
    EXPECT_EQ(got.scale, c.expected.scale) << c.width << " x " << c.height;
    EXPECT_EQ(got.left, c.expected.left) << c.width << " x " << c.height;
    EXPECT_EQ(got.top, c.expected.top) << c.width << " x " << c.height;
  }
}

// Each picture pixel a whole block, bars black, a target row longer than
// its width left alone past the width, and a window smaller than the
// picture showing its middle.
TEST(Picture, ScaleIntoCopiesBlocksAndFillsTheBars) {
  std::vector<std::uint32_t> pixels(kit::kPictureWidthPx * kit::kPictureHeightPx);
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    pixels[i] = static_cast<std::uint32_t>(i) | 0xFF000000;
  }
  const kit::Picture picture{pixels.data(), kit::kPictureWidthPx, kit::kArgbWords};
  const std::uint32_t black = kit::kArgbWords.Pixel(0, 0, 0);
  constexpr std::uint32_t kUntouched = 0x12345678;
  for (const auto& [width, height] : {std::pair{1400, 1000}, {640, 480}, {600, 400}}) {
    SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
    const int pitch = width + 3;
    std::vector<std::uint32_t> target(static_cast<std::size_t>(pitch) * height, kUntouched);
    const kit::Placement placement = kit::PlacementIn(width, height);
    kit::ScaleInto(picture, target.data(), width, height, pitch, placement);
    int wrong = 0;
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < pitch; ++x) {
        const int px = x - placement.left;
        const int py = y - placement.top;
        std::uint32_t expected = kUntouched;
        if (x < width) {
          const bool inside = px >= 0 && py >= 0 && px < kit::kPictureWidthPx * placement.scale &&
                              py < kit::kPictureHeightPx * placement.scale;
          expected = inside ? picture.Row(py / placement.scale)[px / placement.scale] : black;
        }
        wrong += target[static_cast<std::size_t>(y) * pitch + x] != expected;
      }
    }
    EXPECT_EQ(wrong, 0);
  }
}

TEST(Picture, FillRectIsCutToThePicture) {
  std::vector<std::uint32_t> pixels(kit::kPictureWidthPx * kit::kPictureHeightPx, 0);
  const kit::Picture picture{pixels.data(), kit::kPictureWidthPx, kit::kArgbWords};
  kit::FillRect(picture, {-5, -5, 2, 3}, 7);
  kit::FillRect(picture, {630, 470, 9000, 9000}, 7);
  kit::FillRect(picture, {300, 300, 200, 200}, 7);  // right of left: nothing
  kit::FillRect(picture, {0, 300, 640, 200}, 7);    // bottom above top: nothing
  int filled = 0;
  for (std::uint32_t pixel : pixels) {
    filled += pixel == 7;
  }
  EXPECT_EQ(filled, 2 * 3 + 10 * 10);
  EXPECT_EQ(pixels[2 * kit::kPictureWidthPx + 1], 7u);
  EXPECT_EQ(pixels[479 * kit::kPictureWidthPx + 639], 7u);
}

// A host's pixels are taken as they come only where each colour is one
// whole byte of the word; anything else is drawn in a buffer of the kit's.
TEST(Picture, ALayoutIsFoundFromMasksOfOneWholeByteEach) {
  struct Case {
    std::uint64_t red, green, blue;
    std::optional<kit::PixelLayout> layout;
  };
  const Case cases[] = {
      {0xFF0000, 0xFF00, 0xFF, kit::PixelLayout{16, 8, 0, 0}},
      {0xFF, 0xFF00, 0xFF0000, kit::PixelLayout{0, 8, 16, 0}},
      {0xFF000000, 0xFF0000, 0xFF00, kit::PixelLayout{24, 16, 8, 0}},
      {0xF800, 0x7E0, 0x1F, std::nullopt},         // 5-6-5
      {0x0FF0, 0xFF0000, 0xFF, std::nullopt},      // a byte's width, not at a byte
      {0x0F0F, 0xFF0000, 0xFF, std::nullopt},      // eight bits, not one byte
      {0xFF00000000, 0xFF00, 0xFF, std::nullopt},  // beyond the 32-bit word
      {0, 0xFF00, 0xFF, std::nullopt},
  };
  for (const Case& c : cases) {
    const std::optional<kit::PixelLayout> found = kit::LayoutOfMasks(c.red, c.green, c.blue, 0);
    ASSERT_EQ(found.has_value(), c.layout.has_value()) << std::hex << c.red;
    if (found) {
      EXPECT_EQ(found->Pixel(1, 2, 3), c.layout->Pixel(1, 2, 3)) << std::hex << c.red;
    }
  }
  EXPECT_EQ(kit::LayoutOfMasks(0xFF0000, 0xFF00, 0xFF, 0xFF000000)->Pixel(0, 0, 0), 0xFF000000u);
}

}  // namespace
