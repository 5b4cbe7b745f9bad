#include "platform/core/bmp_file.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace kit {
namespace {

// One field of the headers: where it lies from the start of the file, and
// how many bytes it takes, little-endian as every field of a BMP is.
struct Field {
  std::size_t at;
  std::size_t bytes;
};

// The file header.
constexpr std::size_t kFileHeaderBytes = 14;
constexpr Field kSignature{0, 2};  // "BM"
constexpr Field kFileSize{2, 4};
constexpr Field kPixelsOffset{10, 4};  // where the rows begin

// The info header after it. Its fields not written stay 0: no resolution
// is given and no palette.
constexpr std::size_t kInfoHeaderBytes = 40;
constexpr Field kInfoHeaderSize{14, 4};
constexpr Field kWidth{18, 4};
constexpr Field kHeight{22, 4};  // positive: the rows bottom up
constexpr Field kPlanes{26, 2};
constexpr Field kBitsPerPixel{28, 2};
constexpr Field kCompression{30, 4};
constexpr Field kImageSize{34, 4};

constexpr std::size_t kHeaderBytes = kFileHeaderBytes + kInfoHeaderBytes;
constexpr std::uint32_t kSignatureBM = 'B' | 'M' << 8;
constexpr std::uint32_t kUncompressed = 0;  // BI_RGB
constexpr std::size_t kBytesPerPixel = 4;
constexpr std::size_t kImageBytes =
    std::size_t{kPictureWidthPx} * kPictureHeightPx * kBytesPerPixel;

using Header = std::array<std::uint8_t, kHeaderBytes>;

void Put(Header& header, Field field, std::uint32_t value) {
  for (std::size_t i = 0; i < field.bytes; ++i) {
    header[field.at + i] = static_cast<std::uint8_t>(value >> (8 * i));
  }
}

Header HeaderOfPicture() {
  Header header{};
  Put(header, kSignature, kSignatureBM);
  Put(header, kFileSize, kHeaderBytes + kImageBytes);
  Put(header, kPixelsOffset, kHeaderBytes);
  Put(header, kInfoHeaderSize, kInfoHeaderBytes);
  Put(header, kWidth, kPictureWidthPx);
  Put(header, kHeight, kPictureHeightPx);
  Put(header, kPlanes, 1);
  Put(header, kBitsPerPixel, kBytesPerPixel * 8);
  Put(header, kCompression, kUncompressed);
  Put(header, kImageSize, kImageBytes);
  return header;
}

// The rows bottom up, each pixel blue, green, red and an unused 255.
std::vector<std::uint8_t> ImageOf(const Picture& picture) {
  const PixelLayout& layout = picture.layout;
  std::vector<std::uint8_t> image(kImageBytes);
  for (int y = 0; y < kPictureHeightPx; ++y) {
    const std::uint32_t* row = picture.Row(kPictureHeightPx - 1 - y);
    std::uint8_t* out = &image[static_cast<std::size_t>(y) * kPictureWidthPx * kBytesPerPixel];
    for (int x = 0; x < kPictureWidthPx; ++x, out += kBytesPerPixel) {
      out[0] = static_cast<std::uint8_t>(row[x] >> layout.blueShift);
      out[1] = static_cast<std::uint8_t>(row[x] >> layout.greenShift);
      out[2] = static_cast<std::uint8_t>(row[x] >> layout.redShift);
      out[3] = 255;
    }
  }
  return image;
}

}  // namespace

bool WriteBmpFile(const std::string& path, const Picture& picture) {
  const Header header = HeaderOfPicture();
  const std::vector<std::uint8_t> image = ImageOf(picture);
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) {
    return false;
  }
  const bool written = std::fwrite(header.data(), 1, header.size(), file) == header.size() &&
                       std::fwrite(image.data(), 1, image.size(), file) == image.size();
  return std::fclose(file) == 0 && written;
}

}  // namespace kit
