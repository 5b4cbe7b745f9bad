/*
 * Turns a fuzzer's bytes into scripted failures, held keys and random numbers, then runs WinMain
 * on them. The callbacks given to the script read the input while the run goes on, so data and the
 * captured locals must outlive WinMain. The result is the first rule the frame checks find broken
 * or, failing that, a wrong number of DxLib_End calls.
 */
#include "fuzz/harness.h"

#include <algorithm>
#include <array>

#include "invariants.h"
#include "support.h"

namespace fuzz {
namespace {

constexpr int kMaxFrames = 50'000;
constexpr int kHeaderBytes = 3;
constexpr int kFrameBytes = 3;
// A key's position is its bit number in a frame's first byte: Escape is bit 0, kScanRight bit 5.
// Reordering the array changes what kept inputs mean.
constexpr std::array<int, 6> kUsedKeys{kScanEscape, kScanReturn, kScanUp,
                                       kScanDown,   kScanLeft,   kScanRight};
// The calls whose failure the program has to handle: the first six end it.
constexpr std::array<const char*, 10> kFallible{
    "ChangeWindowMode", "DxLib_Init",  "SetDrawScreen", "ProcessMessage",   "ClearDrawScreen",
    "ScreenFlip",       "SetFontSize", "DrawString",    "DrawFormatString", "GetHitKeyStateAll"};

}  // namespace

std::string PlayInput(const std::uint8_t* data, std::size_t size) {
  if (size < kHeaderBytes) {
    return {};
  }
  support::ResetProgram();
  recording::Script& script = recording::ScriptFor();
  script.record = false;
  script.digest = false;
  const std::uint8_t* frames = data + kHeaderBytes;
  // A tail shorter than a frame is dropped: 10 bytes give (10 - 3) / 3 = 2 frames.
  const int frameCount =
      static_cast<int>(std::min<std::size_t>((size - kHeaderBytes) / kFrameBytes, kMaxFrames));
  // The run ends when the input does, as if the window were closed then.
  script.failAt["ProcessMessage"] = frameCount + 1;
  const int fault = data[0] % (kFallible.size() + 1);
  const int failingCall = 1 + (data[1] | data[2] << 8);
  if (fault > 0) {
    // ProcessMessage already has its end-of-input entry, and the earlier failure wins. For the
    // other calls the lookup creates a 0, which counts as unset.
    int& at = script.failAt[kFallible[fault - 1]];
    at = at == 0 ? failingCall : std::min(at, failingCall);
  }
  int current = 0;
  script.keys = [&](int frame, char* keys) {
    current = frame;
    if (frame >= frameCount) {
      return;
    }
    const std::uint8_t* bytes = frames + frame * kFrameBytes;
    for (std::size_t k = 0; k < kUsedKeys.size(); ++k) {
      keys[kUsedKeys[k]] = (bytes[0] >> k) & 1;
    }
    if (bytes[0] & 0x40) {
      keys[bytes[1]] = 1;
    }
    if (bytes[0] & 0x80) {
      std::fill(keys, keys + 256, 1);
    }
  };
  int draws = 0;
  script.rand = [&](int max) {
    const std::uint8_t seed = current < frameCount ? frames[current * kFrameBytes + 2] : 0;
    // draws counts over the whole run, so two calls in a frame can differ: seed 5 with max 3 gives
    // 5 % 4 = 1, then 102 % 4 = 2.
    return (seed + 97 * draws++) % (max + 1);
  };
  std::string broken;
  invariants::CheckEveryFrame(script, [&](int frame, const invariants::Snapshot&,
                                          const invariants::Snapshot&, const std::string& what) {
    if (broken.empty() && !what.empty()) {
      broken = "frame " + std::to_string(frame) + ": " + what;
    }
  });
  WinMain(nullptr, nullptr, nullptr, 0);
  // The kit was ended once if it started, and never if it did not.
  const bool started = !((fault == 1 || fault == 2) && failingCall == 1);
  if (broken.empty() && recording::CountOf("DxLib_End") != (started ? 1 : 0)) {
    broken = "DxLib_End was called " + std::to_string(recording::CountOf("DxLib_End")) + " times";
  }
  return broken;
}

}  // namespace fuzz
