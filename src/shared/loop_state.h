// What the frame loop shares with the screens and the game: the current
// screen and the keyboard hold counters.
#pragma once

#include <array>
#include <cstdint>

enum class Screen : std::int32_t { Menu = 0, Game = 1, Tutorial = 2 };

// The screen whose steps run this frame. Menu at start.
extern Screen screen;

// Per scan code, the number of consecutive frames, this one included, in
// which the key has been down; 0 while it is up. A counter of 1 means the key
// went down in this frame. Written only by UpdateKeyHoldFrames.
constexpr int kScanCodeCount = 256;
extern std::array<std::int32_t, kScanCodeCount> KeyHoldFrames;

// Advances every counter from one keyboard snapshot (byte k non-zero: key k
// is down). A counter stops at the largest 32-bit value instead of
// overflowing; no key is held for the 414 days that takes.
void UpdateKeyHoldFrames(const std::array<char, kScanCodeCount>& snapshot);
