// One fuzzing input played through the whole program on the recording kit.
//
// The input is read as: three bytes naming a kit call to fail and at which
// call (or none), then three bytes per frame: the game's six keys as bits, a
// bit for one more key and a bit for every key at once; that key's scan code;
// and the seed of the frame's random numbers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzz {

// What rule the input broke, or empty when the program kept them all.
std::string PlayInput(const std::uint8_t* data, std::size_t size);

}  // namespace fuzz
