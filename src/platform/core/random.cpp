// Random numbers from a generator: what GetRand draws (session.cpp), and
// what a test that plays a replay on another kit draws the same way.
#include "platform/core/random.h"

#include <cstdint>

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
