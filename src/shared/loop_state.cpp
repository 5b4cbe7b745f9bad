/*
 * Defines the shared screen and hold counters; a single snapshot with a key up restarts its count,
 * so the next press reads 1.
 */
#include "shared/loop_state.h"

#include <limits>

Screen screen = Screen::Menu;
std::array<std::int32_t, kScanCodeCount> KeyHoldFrames{};

void UpdateKeyHoldFrames(const std::array<char, kScanCodeCount>& snapshot) {
  for (int k = 0; k < kScanCodeCount; ++k) {
    std::int32_t& held = KeyHoldFrames[k];
    if (snapshot[k] == 0) {
      held = 0;
    } else if (held < std::numeric_limits<std::int32_t>::max()) {
      ++held;
    }
  }
}
