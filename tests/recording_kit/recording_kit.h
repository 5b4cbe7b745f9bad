// The recording kit: the kit header implemented for tests. It opens nothing; it
// records every call with its arguments, replays scripted keyboard
// snapshots and random numbers, and fails the calls it is told to fail, so a
// whole WinMain runs headless and frame by frame. Its text follows the rules
// every kit keeps (platform/core/draw/text_rules.h): colours clamped, font sizes
// checked, formatted text cut off at the same length, and the game's texts
// drawn in the script's language as the real kit draws them
// (platform/core/translation.h).
#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "platform/core/translation.h"

namespace recording {

struct Call {
  std::string op;           // the operation's name, "DrawString"
  std::vector<int> args{};  // its integer arguments in order; colours as GetColor made them
  std::string text{};       // a drawn text, after translation and formatting
  std::string format{};     // DrawFormatString's format text, as the game gave it
  int result = 0;

  bool operator==(const Call&) const = default;
};

// Shows a call as the game made it, for gtest's messages:
// DrawString(100, 100, "GAME OVER!", 0xFFFFFF), GetRand(3) = 2,
// DrawFormatString(0, 0, 0xFFFFFF, "スコア:%d") -> "スコア:40". Colours are in hex,
// scan codes as 0x.., a result only where it is a value or a failure.
void PrintTo(const Call& call, std::ostream* out);

// A list of calls in full, one numbered call a line, where gtest would show
// only the first 32 on one line.
void PrintTo(const std::vector<Call>& calls, std::ostream* out);

struct Script {
  // Keys down in the n-th snapshot, n from 0; all keys up when unset.
  std::function<void(int snapshot, char* keys)> keys;
  // GetRand's results, given its argument; 0 when unset.
  std::function<int(int max)> rand;
  // Per operation, the call (1 for the first) that returns -1. ProcessMessage
  // keeps returning -1 from that call on, as after a closed window.
  std::map<std::string, int, std::less<>> failAt;
  // Runs after every ScreenFlip, given the number of flips so far.
  std::function<void(int flips)> afterFlip;
  // Keep the calls; off, only the counts and the digest are kept.
  bool record = true;
  // Keep the digest; with both off, a call costs little more than its count,
  // for the long runs of the soak and the fuzzer.
  bool digest = true;
  // The language the texts are drawn in; null: the game's own.
  const kit::Translation* language = nullptr;
};

// Forgets every call and the script.
void Reset();

Script& ScriptFor();

const std::vector<Call>& Calls();

// The calls of the given operations, in order.
std::vector<Call> CallsOf(const std::vector<std::string>& ops);

// The number of calls of one operation so far.
int CountOf(const std::string& op);

// An FNV-1a digest of every call so far, kept even when recording is off.
std::uint64_t Digest();

// The same digest over the given calls only: DigestOf(Calls()) == Digest()
// for a run that recorded every call.
std::uint64_t DigestOf(std::span<const Call> calls);

// The colour value GetColor gives for red, green and blue.
unsigned int Colour(int red, int green, int blue);

// Runs WinMain to its end, with ProcessMessage failing in the frame after the
// last one asked for; returns what WinMain returned.
int RunFrames(int frames);

}  // namespace recording
