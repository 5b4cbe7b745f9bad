// Ticks of one clock in the units of another.
#pragma once

#include <cstdint>

namespace kit {

enum class Rounding { Down, Up };

// ticks of a counter that counts fromPerSecond a second, as units of which
// there are toPerSecond a second. Whole seconds are converted first, then
// what is left of one, so nothing overflows however long the span: the
// rest times toPerSecond stays below fromPerSecond times toPerSecond, which
// fits for any two rates up to four billion a second.
constexpr std::uint64_t ConvertTicks(std::uint64_t ticks, std::uint64_t fromPerSecond,
                                     std::uint64_t toPerSecond,
                                     Rounding rounding = Rounding::Down) {
  const std::uint64_t seconds = ticks / fromPerSecond;
  const std::uint64_t rest = ticks % fromPerSecond * toPerSecond;
  const std::uint64_t up = rounding == Rounding::Up ? fromPerSecond - 1 : 0;
  return seconds * toPerSecond + (rest + up) / fromPerSecond;
}

}  // namespace kit
