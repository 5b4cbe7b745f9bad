// A replay played on the recording kit, the test kit that runs the game's
// code without a window: what the game's own state says of the run. Apart
// from the tests that look at windows, whose Xlib names the game's clash
// with.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/core/replay.h"

namespace e2e {

struct KitRun {
  std::vector<int> catches;  // the frames in which the score changed
  int gameOver = -1;         // the first frame of the first game over
  int backToMenu = -1;       // the first frame on the menu after it
  int finalScore = 0;        // at game over
};

// Plays every frame of the replay, its keys in their frames and GetRand's
// numbers from its seed, as the real kit draws them.
KitRun PlayOnTheRecordingKit(const kit::Replay& replay);

// The texts each of the frames drew in the last run played, one a line.
std::map<int, std::string> TextsOfTheLastRun(const std::vector<int>& frames);

}  // namespace e2e
