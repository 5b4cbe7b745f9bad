// Writes the window's icon as a C++ source: the pixels of a PNG that
// rsvg-convert drew from the desktop's SVG icon, as straight RGBA bytes, row
// by row. Run when the program is built; the running game reads no file for
// its icon.
//
//   minigame-icon-pixels ICON.png OUT.cpp
//
// It reads what rsvg-convert writes and nothing more: 8 bits per channel,
// RGBA, not interlaced. Anything else stops it with a line saying so.
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr std::array<unsigned char, 8> kSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
constexpr int kBytesPerPixel = 4;
constexpr int kBytesPerLine = 16;

[[noreturn]] void Fail(const std::string& line) {
  std::fprintf(stderr, "minigame-icon-pixels: %s\n", line.c_str());
  std::exit(1);
}

std::uint32_t BigEndian32(const unsigned char* bytes) {
  return std::uint32_t{bytes[0]} << 24 | std::uint32_t{bytes[1]} << 16 |
         std::uint32_t{bytes[2]} << 8 | std::uint32_t{bytes[3]};
}

struct Image {
  int width = 0;
  int height = 0;
  std::vector<unsigned char> rgba;
};

// Paeth's predictor, as the PNG format defines it.
int Paeth(int left, int up, int upLeft) {
  const int estimate = left + up - upLeft;
  const int toLeft = std::abs(estimate - left);
  const int toUp = std::abs(estimate - up);
  const int toUpLeft = std::abs(estimate - upLeft);
  if (toLeft <= toUp && toLeft <= toUpLeft) {
    return left;
  }
  return toUp <= toUpLeft ? up : upLeft;
}

// Undoes each row's filter (the byte before it names which) in place of the
// inflated stream.
std::vector<unsigned char> Unfilter(const std::vector<unsigned char>& filtered, int width,
                                    int height) {
  const std::size_t stride = static_cast<std::size_t>(width) * kBytesPerPixel;
  std::vector<unsigned char> out(stride * height);
  for (int y = 0; y < height; ++y) {
    const unsigned char filter = filtered[y * (stride + 1)];
    const unsigned char* in = &filtered[y * (stride + 1) + 1];
    unsigned char* row = &out[y * stride];
    const unsigned char* above = y > 0 ? row - stride : nullptr;
    for (std::size_t i = 0; i < stride; ++i) {
      const int left = i >= kBytesPerPixel ? row[i - kBytesPerPixel] : 0;
      const int up = above != nullptr ? above[i] : 0;
      const int upLeft = above != nullptr && i >= kBytesPerPixel ? above[i - kBytesPerPixel] : 0;
      int predicted = 0;
      switch (filter) {
        case 0:
          break;
        case 1:
          predicted = left;
          break;
        case 2:
          predicted = up;
          break;
        case 3:
          predicted = (left + up) / 2;
          break;
        case 4:
          predicted = Paeth(left, up, upLeft);
          break;
        default:
          Fail("row " + std::to_string(y) + " has an unknown filter");
      }
      row[i] = static_cast<unsigned char>(in[i] + predicted);
    }
  }
  return out;
}

Image ReadPng(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  const std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(file), {}};
  if (!file.eof() && !file.good()) {
    Fail("cannot read " + path);
  }
  if (bytes.size() < kSignature.size() ||
      !std::equal(kSignature.begin(), kSignature.end(), bytes.begin())) {
    Fail(path + " is not a PNG file");
  }
  Image image;
  std::vector<unsigned char> compressed;
  std::size_t at = kSignature.size();
  while (at + 12 <= bytes.size()) {
    const std::uint32_t length = BigEndian32(&bytes[at]);
    const std::string type(reinterpret_cast<const char*>(&bytes[at + 4]), 4);
    const unsigned char* data = &bytes[at + 8];
    if (at + 12 + length > bytes.size()) {
      Fail(path + " is cut short");
    }
    if (type == "IHDR") {
      image.width = static_cast<int>(BigEndian32(data));
      image.height = static_cast<int>(BigEndian32(data + 4));
      const int bitDepth = data[8];
      const int colourType = data[9];
      const int interlace = data[12];
      if (bitDepth != 8 || colourType != 6 || interlace != 0) {
        Fail(path + " is not 8-bit RGBA without interlacing, as rsvg-convert writes");
      }
    } else if (type == "IDAT") {
      compressed.insert(compressed.end(), data, data + length);
    } else if (type == "IEND") {
      break;
    }
    at += 12 + length;
  }
  if (image.width <= 0 || image.height <= 0 || compressed.empty()) {
    Fail(path + " has no image");
  }
  std::vector<unsigned char> filtered(static_cast<std::size_t>(image.height) *
                                      (1 + static_cast<std::size_t>(image.width) * kBytesPerPixel));
  uLongf size = filtered.size();
  if (uncompress(filtered.data(), &size, compressed.data(), compressed.size()) != Z_OK ||
      size != filtered.size()) {
    Fail(path + " does not inflate to its size");
  }
  image.rgba = Unfilter(filtered, image.width, image.height);
  return image;
}

void WriteSource(const Image& image, const std::string& path) {
  std::ofstream out(path, std::ios::binary);
  out << "// Written by minigame-icon-pixels when the program was built. Do not edit.\n"
      << "#include \"platform/sdl/window_icon.h\"\n\n"
      << "namespace kit::sdl {\nnamespace {\n"
      << "const unsigned char kRgba[] = {";
  for (std::size_t i = 0; i < image.rgba.size(); ++i) {
    out << (i % kBytesPerLine == 0 ? "\n   " : "") << ' ' << int{image.rgba[i]} << ',';
  }
  out << "\n};\n}  // namespace\n\n"
      << "const WindowIcon kWindowIcon = {" << image.width << ", " << image.height << ", kRgba};\n"
      << "}  // namespace kit::sdl\n";
  if (!out.flush()) {
    Fail("cannot write " + path);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: minigame-icon-pixels ICON.png OUT.cpp\n");
    return 2;
  }
  WriteSource(ReadPng(argv[1]), argv[2]);
  return 0;
}
