// Random numbers: GetRand, from the session's generator, which DxLib_Init
// seeds from the millisecond clock (or a tool's fixed seed).
#include "platform/core/random.h"

#include <cstdint>

#include "platform/core/state.h"
#include "platform/game_kit.h"

namespace kit {

int UniformInt(std::mt19937& generator, int max) {
  const auto range = static_cast<std::uint32_t>(max) + 1;
  std::uint64_t product = std::uint64_t{generator()} * range;
  auto low = static_cast<std::uint32_t>(product);
  if (low < range) {
    // Draws whose low half falls below this would favour some results.
    const std::uint32_t threshold = (0u - range) % range;
    while (low < threshold) {
      product = std::uint64_t{generator()} * range;
      low = static_cast<std::uint32_t>(product);
    }
  }
  return static_cast<int>(product >> 32);
}

}  // namespace kit

int GetRand(int max) {
  kit::Session* session = kit::Current();
  if (session == nullptr || max <= 0) {
    return 0;
  }
  return kit::UniformInt(session->random, max);
}
