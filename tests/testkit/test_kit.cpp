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
  std::map<std::string, int> counts;
  std::uint64_t digest = 14695981039346656037ull;
  std::array<char, 256> lastSnapshot{};
  bool processFailed = false;
};

State& TheState() {
  static State state;
  return state;
}

void Mix(std::uint64_t& digest, std::string_view bytes) {
  for (unsigned char byte : bytes) {
    digest = (digest ^ byte) * 1099511628211ull;
  }
  digest = (digest ^ 0xFF) * 1099511628211ull;  // a separator between fields
}

// Counts the call, decides its result and records it.
int Record(Call call) {
  State& state = TheState();
  const int number = ++state.counts[call.op];
  const auto fail = state.script.failAt.find(call.op);
  const bool failing =
      fail != state.script.failAt.end() &&
      (number == fail->second || (call.op == "ProcessMessage" && number > fail->second));
  if (failing) {
    call.result = -1;
  }
  Mix(state.digest, call.op);
  for (int arg : call.args) {
    Mix(state.digest, std::to_string(arg));
  }
  Mix(state.digest, call.text);
  Mix(state.digest, std::to_string(call.result));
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
  ScriptFor().failAt["ProcessMessage"] = frames + 1;
  return WinMain(nullptr, nullptr, nullptr, 0);
}

}  // namespace testkit

using testkit::Call;
using testkit::Record;

int ChangeWindowMode(int windowed) {
  return Record({"ChangeWindowMode", {windowed}});
}

int DxLib_Init() {
  return Record({"DxLib_Init"});
}

int SetDrawScreen(int target) {
  return Record({"SetDrawScreen", {target}});
}

int ScreenFlip() {
  const int result = Record({"ScreenFlip"});
  testkit::Script& script = testkit::ScriptFor();
  if (script.afterFlip) {
    script.afterFlip(testkit::CountOf("ScreenFlip"));
  }
  return result;
}

int ProcessMessage() {
  return Record({"ProcessMessage"});
}

int ClearDrawScreen(const KitRect* rect) {
  Call call{"ClearDrawScreen"};
  if (rect != nullptr) {
    call.args = {rect->left, rect->top, rect->right, rect->bottom};
  }
  return Record(std::move(call));
}

int DxLib_End() {
  return Record({"DxLib_End"});
}

int GetHitKeyStateAll(char* keys) {
  auto& state = testkit::TheState();
  const int snapshot = testkit::CountOf("GetHitKeyStateAll");
  state.lastSnapshot.fill(0);
  if (state.script.keys) {
    state.script.keys(snapshot, state.lastSnapshot.data());
  }
  std::copy(state.lastSnapshot.begin(), state.lastSnapshot.end(), keys);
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
  const int down = scanCode >= 0 && scanCode < 256 && snapshot[scanCode] != 0 ? 1 : 0;
  Call call{"CheckHitKey", {scanCode}};
  call.result = down;
  const int result = Record(std::move(call));
  return result < 0 ? result : down;
}

int SetFontSize(int pixelSize) {
  return Record({"SetFontSize", {pixelSize}});
}

unsigned int GetColor(int red, int green, int blue) {
  Record({"GetColor", {red, green, blue}});
  return testkit::Colour(red, green, blue);
}

int DrawString(int x, int y, const char* text, unsigned int color, unsigned int edgeColor) {
  return Record({"DrawString",
                 {x, y, static_cast<int>(color), static_cast<int>(edgeColor)},
                 text == nullptr ? "" : text});
}

int DrawFormatString(int x, int y, unsigned int color, const char* format, ...) {
  char text[1024];
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(text, sizeof text, format, arguments);
  va_end(arguments);
  return Record({"DrawFormatString", {x, y, static_cast<int>(color)}, text, format});
}

int GetRand(int max) {
  const auto& script = testkit::TheState().script;
  const int value = script.rand ? script.rand(max) : 0;
  Call call{"GetRand", {max}};
  call.result = value;
  return Record(std::move(call));
}
