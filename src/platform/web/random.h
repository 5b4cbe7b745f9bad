// GetRand's numbers, the same for a seed as the desktop's.
#pragma once

#include <random>

namespace kit {

// A uniformly distributed integer from 0 to max (>= 0) inclusive, drawn as
// the desktop's C++ library (GCC's libstdc++) draws
// std::uniform_int_distribution<int>(0, max) from a 32-bit generator:
// Lemire's multiply-and-reject. The browser's library (LLVM's libc++) maps
// the draws differently, and the same seed must give the same game.
int UniformInt(std::mt19937& generator, int max);

}  // namespace kit
