// A replay's calls as digests that point at what changed: one of the whole
// run, one per window of 100 frames, and a short one per frame, kept in a
// text file beside the key script and compared after each run.
//
// A frame's calls run from its ProcessMessage to the next one; frame 0 also
// holds the calls of the start before it, and the last frame is the stop
// (the ProcessMessage that ends the loop, and DxLib_End).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "recording_kit/recording_kit.h"

namespace replay {

inline constexpr int kWindowFrames = 100;

struct Digests {
  std::uint64_t run = 0;               // recording::Digest() of the whole run
  std::vector<std::uint64_t> windows;  // window w: frames 100 * w to 100 * w + 99
  std::vector<std::uint32_t> frames;   // every frame's, in order
};

// The calls of each frame, in order, each a part of the given calls.
std::vector<std::span<const recording::Call>> SplitIntoFrames(
    const std::vector<recording::Call>& calls);

// The digests of frames as SplitIntoFrames gives them.
Digests DigestsOf(const std::vector<std::span<const recording::Call>>& frames);

// The file's text: a comment that says how to write it again, then one line
// for the run and one per window.
std::string Format(const Digests& digests);

// Nothing when the text is malformed; error then says which line.
std::optional<Digests> Parse(const std::string& text, std::string* error);

// The first frame whose digest differs from the recorded one, within the
// first window that differs; nothing when every window matches. A window
// that differs though none of its frames' short digests does (they are 32
// bits) gives its first frame.
std::optional<int> FirstDifferingFrame(const Digests& recorded, const Digests& actual);

}  // namespace replay
