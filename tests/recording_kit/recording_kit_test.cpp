// The recording kit keeps the text rules of the real kits, so that what the
// game's tests see of colours, font sizes and formatted text is what a
// player's kit would make of the same calls.
#include <gtest/gtest.h>

#include <string>

#include "platform/game_kit.h"
#include "recording_kit/recording_kit.h"

namespace {

TEST(RecordingKit, ClampsColoursChecksFontSizesAndCutsFormattedText) {
  recording::Reset();
  struct Colour {
    int red, green, blue;
    unsigned int value;
  };
  const Colour colours[] = {
      {255, 120, 110, 0xFF786E}, {300, -5, 128, 0xFF0080}, {-1, 256, 0, 0x00FF00}};
  for (const Colour& c : colours) {
    SCOPED_TRACE(std::to_string(c.red) + ", " + std::to_string(c.green) + ", " +
                 std::to_string(c.blue));
    EXPECT_EQ(GetColor(c.red, c.green, c.blue), c.value);
    EXPECT_EQ(recording::Colour(c.red, c.green, c.blue), c.value);
  }

  struct FontSize {
    int px;
    int result;
  };
  const FontSize sizes[] = {{1, 0}, {512, 0}, {0, -1}, {513, -1}, {-32, -1}};
  for (const FontSize& size : sizes) {
    EXPECT_EQ(SetFontSize(size.px), size.result) << size.px;
  }

  ASSERT_EQ(DrawFormatString(0, 0, 0, "%d%5000d", 42, 7), 0);
  EXPECT_EQ(recording::Calls().back().text, "42" + std::string(1021, ' '))
      << "cut off after 1023 bytes";
}

}  // namespace
