// The BMP file SaveBackBuffer writes, read back as a BMP reader reads it:
// the web and Windows tests compare these files pixel by pixel, so their
// headers and their rows must say what the picture holds.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/core/bmp_file.h"
#include "platform/core/draw/picture.h"

namespace {

namespace fs = std::filesystem;

std::uint32_t LittleEndian(const std::vector<std::uint8_t>& bytes, std::size_t at, int size) {
  std::uint32_t value = 0;
  for (int i = size - 1; i >= 0; --i) {
    value = value << 8 | bytes.at(at + i);
  }
  return value;
}

class BmpFileTest : public ::testing::Test {
 protected:
  BmpFileTest() {
    std::string name = (fs::temp_directory_path() / "minigame-bmp-XXXXXX").string();
    if (mkdtemp(name.data()) != nullptr) {
      dir_ = name;
    }
  }
  ~BmpFileTest() override {
    if (!dir_.empty()) {
      fs::remove_all(dir_);
    }
  }

  fs::path dir_;
};

TEST_F(BmpFileTest, HoldsThePictureBottomUpBlueFirstAfterItsHeaders) {
  ASSERT_FALSE(dir_.empty());
  // The canvas's byte order, whose channels lie at other shifts than the
  // file's; one pixel of its own at the top left and at the bottom left.
  std::vector<std::uint32_t> pixels(std::size_t{kit::kPictureWidthPx} * kit::kPictureHeightPx,
                                    kit::kRgbaBytes.Pixel(1, 2, 3));
  const kit::Picture picture{pixels.data(), kit::kPictureWidthPx, kit::kRgbaBytes};
  picture.Row(0)[0] = kit::kRgbaBytes.Pixel(0x10, 0x20, 0x30);
  picture.Row(kit::kPictureHeightPx - 1)[0] = kit::kRgbaBytes.Pixel(0xA0, 0xB0, 0xC0);
  const fs::path path = dir_ / "picture.bmp";
  ASSERT_TRUE(kit::WriteBmpFile(path.string(), picture));

  std::ifstream in(path, std::ios::binary);
  const std::vector<std::uint8_t> file{std::istreambuf_iterator<char>(in), {}};
  constexpr std::size_t kHeaderBytes = 14 + 40;
  constexpr std::size_t kImageBytes = std::size_t{640} * 480 * 4;
  ASSERT_EQ(file.size(), kHeaderBytes + kImageBytes);
  EXPECT_EQ(file[0], 'B');
  EXPECT_EQ(file[1], 'M');
  EXPECT_EQ(LittleEndian(file, 2, 4), kHeaderBytes + kImageBytes);  // the file's size
  EXPECT_EQ(LittleEndian(file, 10, 4), kHeaderBytes);               // where the rows begin
  EXPECT_EQ(LittleEndian(file, 14, 4), 40u);                        // BITMAPINFOHEADER
  EXPECT_EQ(LittleEndian(file, 18, 4), 640u);
  EXPECT_EQ(LittleEndian(file, 22, 4), 480u);  // positive: bottom up
  EXPECT_EQ(LittleEndian(file, 26, 2), 1u);    // planes
  EXPECT_EQ(LittleEndian(file, 28, 2), 32u);   // bits a pixel
  EXPECT_EQ(LittleEndian(file, 30, 4), 0u);    // uncompressed
  EXPECT_EQ(LittleEndian(file, 34, 4), kImageBytes);
  for (std::size_t at = 38; at < kHeaderBytes; ++at) {
    EXPECT_EQ(file[at], 0) << "no resolution nor palette, byte " << at;
  }

  // Blue, green, red, 255: the first pixel of the file is the bottom row's,
  // the first of its last row the top row's.
  const auto pixelAt = [&](std::size_t at) {
    return std::vector<std::uint8_t>(file.begin() + at, file.begin() + at + 4);
  };
  const std::size_t rowBytes = 640 * 4;
  EXPECT_EQ(pixelAt(kHeaderBytes), (std::vector<std::uint8_t>{0xC0, 0xB0, 0xA0, 255}));
  EXPECT_EQ(pixelAt(kHeaderBytes + 4), (std::vector<std::uint8_t>{3, 2, 1, 255}));
  EXPECT_EQ(pixelAt(file.size() - rowBytes), (std::vector<std::uint8_t>{0x30, 0x20, 0x10, 255}));
}

TEST_F(BmpFileTest, SaysWhenTheFileCannotBeWritten) {
  ASSERT_FALSE(dir_.empty());
  std::vector<std::uint32_t> pixels(std::size_t{kit::kPictureWidthPx} * kit::kPictureHeightPx);
  const kit::Picture picture{pixels.data(), kit::kPictureWidthPx, kit::kArgbWords};
  EXPECT_FALSE(kit::WriteBmpFile((dir_ / "no such folder" / "picture.bmp").string(), picture));
}

}  // namespace
