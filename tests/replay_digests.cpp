/*
 * Boils a recorded run down to digests and tells from two sets of them where the runs part. Data
 * goes one way: SplitIntoFrames cuts the call list at ProcessMessage, DigestsOf hashes frames,
 * windows and the whole, and Format turns that into text that Parse reads back for
 * FirstDifferingFrame. The frames are spans into the caller's vector, so that vector must stay
 * alive and unchanged until DigestsOf is done.
 */
#include "replay_digests.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <sstream>

namespace replay {
namespace {

// The frame's 64-bit digest folded to 32 bits: enough to find the frame once
// its window's full digest has said that something changed.
std::uint32_t Short(std::uint64_t digest) {
  // The high half is XORed into the low one, so a change in either half alone shows:
  // 0x0000000100000003 gives 3 ^ 1 = 2.
  return static_cast<std::uint32_t>(digest ^ (digest >> 32));
}

std::string Hex(std::uint64_t value, int digits) {
  // Sixteen digits and the terminator. The width only pads with zeros: Hex(0x2a, 8) is "0000002a".
  char text[17];
  std::snprintf(text, sizeof text, "%0*llx", digits, static_cast<unsigned long long>(value));
  return text;
}

std::optional<std::uint64_t> ParseHex(const std::string& word, std::size_t digits) {
  // Checked before stoull, which would also take a sign, leading blanks or 0x, and would throw on
  // a word without digits.
  if (word.size() != digits ||
      !std::all_of(word.begin(), word.end(), [](char c) { return std::isxdigit(c) != 0; })) {
    return std::nullopt;
  }
  return std::stoull(word, nullptr, 16);
}

constexpr const char* kHeader =
    "# What the replay of replay.keys called, as digests (tests/replay_test.cpp):\n"
    "# the whole run's, then per window of 100 frames its first frame, the digest\n"
    "# of its calls and a short digest of each of its frames' calls. Written by\n"
    "#   MINIGAME_UPDATE_REPLAY=1 game_tests --gtest_filter='Replay*'\n"
    "# after an intended change; review the replay's checkpoints with it.\n";

}  // namespace

std::vector<std::span<const recording::Call>> SplitIntoFrames(
    const std::vector<recording::Call>& calls) {
  std::vector<std::span<const recording::Call>> frames;
  std::size_t begin = 0;
  bool seenFirst = false;
  for (std::size_t i = 0; i < calls.size(); ++i) {
    if (calls[i].op != "ProcessMessage") {
      continue;
    }
    // The first ProcessMessage closes nothing, which leaves the calls before it in frame 0. With
    // ProcessMessage at 1 and 3 of five calls, the frames are calls 0 to 2 and 3 to 4.
    if (seenFirst) {
      frames.emplace_back(calls.data() + begin, i - begin);
      begin = i;
    }
    seenFirst = true;
  }
  if (begin < calls.size()) {
    frames.emplace_back(calls.data() + begin, calls.size() - begin);
  }
  return frames;
}

Digests DigestsOf(const std::vector<std::span<const recording::Call>>& frames) {
  Digests digests;
  if (frames.empty()) {
    digests.run = recording::DigestOf({});
    return digests;
  }
  // The frames lie one after the other in the calls they were split from.
  for (std::size_t first = 0; first < frames.size(); first += kWindowFrames) {
    const std::size_t last = std::min(frames.size(), first + kWindowFrames) - 1;
    for (std::size_t frame = first; frame <= last; ++frame) {
      digests.frames.push_back(Short(recording::DigestOf(frames[frame])));
    }
    // One span from the first frame's start to the last one's end; frames taken from different
    // vectors would not make a valid range.
    digests.windows.push_back(
        recording::DigestOf({frames[first].data(), frames[last].data() + frames[last].size()}));
  }
  digests.run =
      recording::DigestOf({frames.front().data(), frames.back().data() + frames.back().size()});
  return digests;
}

std::string Format(const Digests& digests) {
  std::string text = kHeader;
  text += "run " + Hex(digests.run, 16) + "\n";
  for (std::size_t w = 0; w < digests.windows.size(); ++w) {
    const std::size_t first = w * kWindowFrames;
    text += "window " + std::to_string(first) + " " + Hex(digests.windows[w], 16);
    // 250 frames make windows 0, 100 and 200, the last with 50 short digests.
    const std::size_t end = std::min(digests.frames.size(), first + kWindowFrames);
    for (std::size_t frame = first; frame < end; ++frame) {
      text += " " + Hex(digests.frames[frame], 8);
    }
    text += "\n";
  }
  return text;
}

std::optional<Digests> Parse(const std::string& text, std::string* error) {
  Digests digests;
  bool haveRun = false;
  std::istringstream lines(text);
  std::string line;
  for (int number = 1; std::getline(lines, line); ++number) {
    const auto fail = [&](const std::string& what) {
      *error = "line " + std::to_string(number) + ": " + what;
      return std::nullopt;
    };
    if (line.empty() || line[0] == '#') {
      continue;
    }
    std::istringstream words(line);
    std::string kind;
    std::string word;
    words >> kind >> word;
    if (kind == "run") {
      const auto run = ParseHex(word, 16);
      if (!run || haveRun) {
        return fail("expected one run line with a 16-digit digest");
      }
      digests.run = *run;
      haveRun = true;
      continue;
    }
    const std::string expectedFirst = std::to_string(digests.windows.size() * kWindowFrames);
    // Windows must come in order and only the last may be short: after two of them this line must
    // say 200, with 200 frame digests already read.
    if (kind != "window" || word != expectedFirst ||
        digests.frames.size() != digests.windows.size() * kWindowFrames) {
      return fail("expected the window of frame " + expectedFirst + " after full windows");
    }
    words >> word;
    const auto window = ParseHex(word, 16);
    if (!window) {
      return fail("expected the window's 16-digit digest");
    }
    digests.windows.push_back(*window);
    int frames = 0;
    while (words >> word) {
      const auto frame = ParseHex(word, 8);
      // The count goes up only for a well-formed digest, and the 101st is refused.
      if (!frame || ++frames > kWindowFrames) {
        return fail("expected at most 100 frame digests of 8 digits");
      }
      digests.frames.push_back(static_cast<std::uint32_t>(*frame));
    }
    if (frames == 0) {
      return fail("a window without frames");
    }
  }
  // An empty text or one of comments alone ends up here, so this error names no line.
  if (!haveRun) {
    *error = "no run line";
    return std::nullopt;
  }
  return digests;
}

std::optional<int> FirstDifferingFrame(const Digests& recorded, const Digests& actual) {
  const std::size_t windows = std::max(recorded.windows.size(), actual.windows.size());
  for (std::size_t w = 0; w < windows; ++w) {
    const std::size_t first = w * kWindowFrames;
    const bool bothHaveIt = w < recorded.windows.size() && w < actual.windows.size();
    // The longer run sets the end, so a frame that only one run has counts as different: with 150
    // recorded and 120 actual frames, alike up to there, the answer is 120.
    const std::size_t end = std::max(std::min(recorded.frames.size(), first + kWindowFrames),
                                     std::min(actual.frames.size(), first + kWindowFrames));
    for (std::size_t frame = first; frame < end; ++frame) {
      if (frame >= recorded.frames.size() || frame >= actual.frames.size() ||
          recorded.frames[frame] != actual.frames[frame]) {
        return static_cast<int>(frame);
      }
    }
    if (!bothHaveIt || recorded.windows[w] != actual.windows[w]) {
      return static_cast<int>(first);
    }
  }
  return std::nullopt;
}

}  // namespace replay
