// The driver interface of driver.h: configuration taken at the next
// DxLib_Init, and access to the running session (scripted key events,
// closing, reading the back buffer).
#include "platform/core/driver.h"

#include <array>
#include <cstdio>

#include "platform/core/draw/picture.h"
#include "platform/core/host.h"
#include "platform/core/state.h"

namespace kit {
namespace {

void PutLittleEndian(std::uint8_t* at, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) {
    at[i] = static_cast<std::uint8_t>(value >> (8 * i));
  }
}

}  // namespace

void SetFrameHooks(FrameHooks hooks) {
  TheState().config.hooks = std::move(hooks);
}

std::function<void(int)> PlayKeys(int lastFrame, std::function<std::vector<int>(int)> keysAt) {
  return [lastFrame, keysAt = std::move(keysAt)](int frame) {
    if (frame > lastFrame) {
      RequestClose();
      return;
    }
    HoldKeys(keysAt(frame));
  };
}

void SetPacing(bool on) {
  TheState().config.pacing = on;
}

void FixRandomSeed(std::optional<unsigned> seed) {
  TheState().config.fixedSeed = seed;
}

void SetInstanceLockName(std::string name) {
  TheState().config.instanceLockName = std::move(name);
}

void SetStartInFullScreen(bool on) {
  TheState().config.startInFullScreen = on;
}

bool SetLanguage(std::string_view tag) {
  const std::string_view code = LanguageOfTag(tag);
  if (code.empty()) {
    return false;
  }
  TheState().config.language = FindTranslation(code);
  return true;
}

bool PushKeyEvent(int scanCode, bool down) {
  return Current() != nullptr && host::SendKey(scanCode, down);
}

void HoldKeys(const std::vector<int>& scanCodes) {
  Session* session = Current();
  if (session == nullptr) {
    return;
  }
  std::set<int>& held = session->heldByHoldKeys;
  const std::set<int> wanted(scanCodes.begin(), scanCodes.end());
  for (int key : held) {
    if (wanted.count(key) == 0) {
      PushKeyEvent(key, false);
    }
  }
  for (int key : wanted) {
    if (held.count(key) == 0) {
      PushKeyEvent(key, true);
    }
  }
  held = wanted;
}

bool WaitsForEvents() {
  const Session* session = Current();
  return session != nullptr && session->waitsForEvents;
}

void RequestClose() {
  if (Session* session = Current()) {
    session->closed = true;
  }
}

// Rows bottom up, four bytes a pixel (blue, green, red, unused), as a
// 40-byte BITMAPINFOHEADER describes them.
bool SaveBackBuffer(const std::string& path) {
  if (Current() == nullptr) {
    return false;
  }
  constexpr int kFileHeaderBytes = 14;
  constexpr int kInfoHeaderBytes = 40;
  constexpr int kHeaderBytes = kFileHeaderBytes + kInfoHeaderBytes;
  constexpr int kBytesPerPixel = 4;
  constexpr int kImageBytes = kPictureWidthPx * kPictureHeightPx * kBytesPerPixel;
  std::array<std::uint8_t, kHeaderBytes> header{'B', 'M'};
  PutLittleEndian(&header[2], kHeaderBytes + kImageBytes, 4);
  PutLittleEndian(&header[10], kHeaderBytes, 4);
  PutLittleEndian(&header[14], kInfoHeaderBytes, 4);
  PutLittleEndian(&header[18], kPictureWidthPx, 4);
  PutLittleEndian(&header[22], kPictureHeightPx, 4);
  PutLittleEndian(&header[26], 1, 2);                   // planes
  PutLittleEndian(&header[28], kBytesPerPixel * 8, 2);  // bits a pixel
  PutLittleEndian(&header[34], kImageBytes, 4);

  const Picture picture = BackBufferSoFar();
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
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) {
    return false;
  }
  const bool written = std::fwrite(header.data(), 1, header.size(), file) == header.size() &&
                       std::fwrite(image.data(), 1, image.size(), file) == image.size();
  return std::fclose(file) == 0 && written;
}

Picture BackBufferSoFar() {
  Session* session = Current();
  return session != nullptr ? session->drawing.ReadSoFar() : Picture{};
}

Picture BackBufferToDrawIn() {
  Session* session = Current();
  return session != nullptr ? session->drawing.DrawInSoFar() : Picture{};
}

void SetDamageTracking(bool on) {
  TheState().config.trackDamage = on;
}

std::span<const PixelRect> LastDamage() {
  const Session* session = Current();
  return session != nullptr ? session->drawing.LastDamage().Rects() : std::span<const PixelRect>{};
}

}  // namespace kit
