/*
 * Stands in for the platform kit: its functions draw nothing but count their calls and take their
 * results from a script. All of them work on one shared State. While the script asks for recording
 * or a digest, a call goes through Record, which mixes it into the digest and may store it;
 * otherwise it is only counted. A test calls Reset first, then fills in ScriptFor, since Reset
 * clears the script too, then plays with RunFrames and reads back Calls, CountOf or Digest.
 */
#include "testkit/test_kit.h"

#include <array>
#include <cstdarg>
#include <cstdio>

#include "platform/kit.h"

namespace testkit {
namespace {

struct State {
  Script script;
  std::vector<Call> calls;
  // std::less<> lets find take a string_view, so a std::string is built only at an operation's
  // first call.
  std::map<std::string, int, std::less<>> counts;
  std::uint64_t digest = 14695981039346656037ull;
  // The keys as GetHitKeyStateAll last gave them, which CheckHitKey answers from; all up before
  // the first.
  std::array<char, 256> lastSnapshot{};
};

State& TheState() {
  static State state;
  return state;
}

void Mix(std::uint64_t& digest, std::string_view bytes) {
  for (unsigned char byte : bytes) {
    digest = (digest ^ byte) * 1099511628211ull;
  }
  // Keeps "ab", "c" apart from "a", "bc"; no valid UTF-8 text contains this byte.
  digest = (digest ^ 0xFF) * 1099511628211ull;  // a separator between fields
}

// Counts a call and gives its result: -1 when the script fails it, else ok.
int CountAndResult(std::string_view op, int ok) {
  State& state = TheState();
  auto counted = state.counts.find(op);
  if (counted == state.counts.end()) {
    counted = state.counts.emplace(std::string(op), 0).first;
  }
  // Counted from 1. With failAt at 3, the third call alone gives -1, but ProcessMessage goes on
  // failing from there.
  const int number = ++counted->second;
  const auto fail = state.script.failAt.find(op);
  const bool failing =
      fail != state.script.failAt.end() &&
      (number == fail->second || (op == "ProcessMessage" && number > fail->second));
  return failing ? -1 : ok;
}

// Neither recording nor digest: the caller only counts.
bool Lean() {
  const Script& script = TheState().script;
  return !script.record && !script.digest;
}

// Counts the call, decides its result and records it.
int Record(Call call) {
  State& state = TheState();
  call.result = CountAndResult(call.op, call.result);
  Mix(state.digest, call.op);
  for (int arg : call.args) {
    Mix(state.digest, std::to_string(arg));
  }
  Mix(state.digest, call.text);
  Mix(state.digest, std::to_string(call.result));
  // Copied out first because call may be moved from below.
  const int result = call.result;
  if (state.script.record) {
    state.calls.push_back(std::move(call));
  }
  return result;
}

}  // namespace

void Reset() {
  TheState() = State{};
}

Script& ScriptFor() {
  return TheState().script;
}

const std::vector<Call>& Calls() {
  return TheState().calls;
}

std::vector<Call> CallsOf(const std::vector<std::string>& ops) {
  std::vector<Call> chosen;
  // The result follows the order of the calls, not of ops; the break keeps an operation named
  // twice in ops from doubling a call.
  for (const Call& call : TheState().calls) {
    for (const std::string& op : ops) {
      if (call.op == op) {
        chosen.push_back(call);
        break;
      }
    }
  }
  return chosen;
}

int CountOf(const std::string& op) {
  const auto found = TheState().counts.find(op);
  return found == TheState().counts.end() ? 0 : found->second;
}

std::uint64_t Digest() {
  return TheState().digest;
}

unsigned int Colour(int red, int green, int blue) {
  return static_cast<unsigned int>(red) << 16 | static_cast<unsigned int>(green) << 8 |
         static_cast<unsigned int>(blue);
}

int RunFrames(int frames) {
  // With 3 frames, ProcessMessage succeeds three times and the fourth call fails, which ends the
  // loop. The count runs on from the last Reset, so without one in between a second run would be
  // short by the calls already counted. frames must be below the largest int.
  ScriptFor().failAt["ProcessMessage"] = frames + 1;
  return WinMain(nullptr, nullptr, nullptr, 0);
}

}  // namespace testkit

using testkit::Call;
using testkit::CountAndResult;
using testkit::Lean;
using testkit::Record;

int ChangeWindowMode(int windowed) {
  // Asked before a Call is built, which spares a long run its strings and vectors.
  if (Lean()) {
    return CountAndResult("ChangeWindowMode", 0);
  }
  return Record({"ChangeWindowMode", {windowed}});
}

int DxLib_Init() {
  if (Lean()) {
    return CountAndResult("DxLib_Init", 0);
  }
  return Record({"DxLib_Init"});
}

int SetDrawScreen(int target) {
  if (Lean()) {
    return CountAndResult("SetDrawScreen", 0);
  }
  return Record({"SetDrawScreen", {target}});
}

int ScreenFlip() {
  const int result = Lean() ? CountAndResult("ScreenFlip", 0) : Record({"ScreenFlip"});
  testkit::Script& script = testkit::ScriptFor();
  if (script.afterFlip) {
    // The flip is already counted, so the hook gets 1 at the first one; it runs even when the flip
    // is scripted to fail.
    script.afterFlip(testkit::CountOf("ScreenFlip"));
  }
  return result;
}

int ProcessMessage() {
  if (Lean()) {
    return CountAndResult("ProcessMessage", 0);
  }
  return Record({"ProcessMessage"});
}

int ClearDrawScreen(const KitRect* rect) {
  if (Lean()) {
    return CountAndResult("ClearDrawScreen", 0);
  }
  Call call{"ClearDrawScreen"};
  if (rect != nullptr) {
    call.args = {rect->left, rect->top, rect->right, rect->bottom};
  }
  return Record(std::move(call));
}

int DxLib_End() {
  if (Lean()) {
    return CountAndResult("DxLib_End", 0);
  }
  return Record({"DxLib_End"});
}

int GetHitKeyStateAll(char* keys) {
  auto& state = testkit::TheState();
  // Read before this call is counted, so the script sees snapshot 0 first.
  const int snapshot = testkit::CountOf("GetHitKeyStateAll");
  // The script only has to set the keys that are down; none stays held from the snapshot before.
  state.lastSnapshot.fill(0);
  if (state.script.keys) {
    state.script.keys(snapshot, state.lastSnapshot.data());
  }
  std::copy(state.lastSnapshot.begin(), state.lastSnapshot.end(), keys);
  if (Lean()) {
    return CountAndResult("GetHitKeyStateAll", 0);
  }
  Call call{"GetHitKeyStateAll"};
  for (int k = 0; k < 256; ++k) {
    if (keys[k] != 0) {
      call.args.push_back(k);  // the keys down
    }
  }
  return Record(std::move(call));
}

int CheckHitKey(int scanCode) {
  const auto& snapshot = testkit::TheState().lastSnapshot;
  // The range is tested before the index is used; a code outside it counts as up.
  const int down = scanCode >= 0 && scanCode < 256 && snapshot[scanCode] != 0 ? 1 : 0;
  Call call{"CheckHitKey"};
  call.result = down;
  if (!Lean()) {
    call.args = {scanCode};
  }
  const int result = Lean() ? CountAndResult("CheckHitKey", down) : Record(std::move(call));
  return result < 0 ? result : down;
}

int SetFontSize(int pixelSize) {
  if (Lean()) {
    return CountAndResult("SetFontSize", 0);
  }
  return Record({"SetFontSize", {pixelSize}});
}

unsigned int GetColor(int red, int green, int blue) {
  if (Lean()) {
    // The result is dropped, so failAt cannot change the colour returned: 255, 128, 0 gives
    // 0xFF8000 either way.
    CountAndResult("GetColor", 0);
  } else {
    Record({"GetColor", {red, green, blue}});
  }
  return testkit::Colour(red, green, blue);
}

int DrawString(int x, int y, const char* text, unsigned int color, unsigned int edgeColor) {
  if (Lean()) {
    return CountAndResult("DrawString", 0);
  }
  return Record({"DrawString",
                 {x, y, static_cast<int>(color), static_cast<int>(edgeColor)},
                 text == nullptr ? "" : text});
}

int DrawFormatString(int x, int y, unsigned int color, const char* format, ...) {
  char text[1024];  // formatted even when only counted, for the sanitizers to see
  va_list arguments;
  va_start(arguments, format);
  // Longer texts are cut to 1023 bytes and the closing null.
  std::vsnprintf(text, sizeof text, format, arguments);
  va_end(arguments);
  if (Lean()) {
    return CountAndResult("DrawFormatString", 0);
  }
  return Record({"DrawFormatString", {x, y, static_cast<int>(color)}, text, format});
}

int GetRand(int max) {
  const auto& script = testkit::TheState().script;
  // Called once per GetRand even when only counting, so a script that steps through a list stays
  // in step. Its value is not held to max.
  const int value = script.rand ? script.rand(max) : 0;
  if (Lean()) {
    return CountAndResult("GetRand", value);
  }
  Call call{"GetRand", {max}};
  call.result = value;
  return Record(std::move(call));
}
