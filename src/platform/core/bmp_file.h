// The picture as a BMP file, for SaveBackBuffer: the pictures the tools
// save and the tests compare.
#pragma once

#include <string>

#include "platform/core/draw/picture.h"

namespace kit {

// Writes the picture to the file as a 32-bit BMP: a 14-byte file header, a
// 40-byte BITMAPINFOHEADER, then the rows bottom up, four bytes a pixel
// (blue, green, red, 255). False when the file cannot be written.
bool WriteBmpFile(const std::string& path, const Picture& picture);

}  // namespace kit
