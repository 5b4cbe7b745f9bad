// Helpers shared by the tests of the game's code on the recording kit.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "game/state.h"
#include "game_printers.h"
#include "key_script.h"
#include "platform/game_kit.h"
#include "recording_kit/recording_kit.h"
#include "screens/menu.h"
#include "shared/loop_state.h"

namespace support {

// The program as it is at load time, and a fresh test kit.
inline void ResetProgram() {
  recording::Reset();
  screen = Screen::Menu;
  cursor = 0;
  KeyHoldFrames = {};
  game = GameState{};
}

// Keys down per frame: each entry holds from its frame until the next entry.
using KeyChanges = keyscript::KeyChanges;

inline void ScriptKeys(KeyChanges changes) {
  recording::ScriptFor().keys = [changes = std::move(changes)](int frame, char* keys) {
    for (int key : keyscript::KeysAt(changes, frame)) {
      keys[key] = 1;
    }
  };
}

// GetRand's results in order; 0 once they run out.
inline void ScriptRand(std::vector<int> values) {
  recording::ScriptFor().rand = [values = std::move(values), next = std::size_t{0}](int) mutable {
    return next < values.size() ? values[next++] : 0;
  };
}

// The drawing calls (font size and text) of one frame, frame 0 the first.
// A frame runs from its ProcessMessage to its ScreenFlip.
inline std::vector<recording::Call> DrawsOfFrame(int frame) {
  std::vector<recording::Call> draws;
  int current = -1;
  for (const recording::Call& call : recording::Calls()) {
    if (call.op == "ProcessMessage") {
      ++current;
    } else if (current == frame && (call.op == "SetFontSize" || call.op == "DrawString" ||
                                    call.op == "DrawFormatString")) {
      draws.push_back(call);
    }
  }
  return draws;
}

// The texts drawn in one frame.
inline std::vector<std::string> TextsOfFrame(int frame) {
  std::vector<std::string> texts;
  for (const recording::Call& call : DrawsOfFrame(frame)) {
    if (call.op != "SetFontSize") {
      texts.push_back(call.text);
    }
  }
  return texts;
}

inline recording::Call FontSize(int px) {
  return {"SetFontSize", {px}};
}

inline recording::Call Text(int x, int y, const char* text, unsigned int colour) {
  return {"DrawString", {x, y, static_cast<int>(colour), 0}, text};
}

inline recording::Call Formatted(int x, int y, const std::string& text, unsigned int colour,
                                 const std::string& format) {
  return {"DrawFormatString", {x, y, static_cast<int>(colour)}, text, format};
}

// Plays frames through WinMain from the current program state and returns
// the game's state after each frame.
inline std::vector<GameState> PlayFrames(int frames) {
  std::vector<GameState> states;
  recording::ScriptFor().afterFlip = [&states](int flips) {
    if (flips > 1) {  // the first flip comes before the first frame
      states.push_back(game);
    }
  };
  recording::RunFrames(frames);
  return states;
}

// The game screen, entered at start with the game in the given state.
inline void StartOnGame(const GameState& state) {
  ResetProgram();
  screen = Screen::Game;
  game = state;
}

}  // namespace support
