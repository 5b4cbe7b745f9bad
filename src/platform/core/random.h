// GetRand's numbers: the same for a seed on every platform, whatever its
// compiler and library.
#pragma once

#include <random>

namespace kit {

// A uniformly distributed integer from 0 to max (>= 0) inclusive, from a
// 32-bit generator by Lemire's multiply-and-reject. std::mt19937's numbers
// are the same everywhere; the standard library's distributions are not
// (each library maps the draws its own way), so the kit has its own.
int UniformInt(std::mt19937& generator, int max);

}  // namespace kit
