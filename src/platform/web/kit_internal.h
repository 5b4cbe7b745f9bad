// The web kit's driver interface: what its entry point and the tools see
// beyond the kit header. The game never uses it, and the shipped page's
// entry sets none of it. The setters take effect at the next DxLib_Init.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kit {

// Shows one line naming a failure, "minigame: " and the cause, in the page
// in place of the game.
void ReportFailure(const std::string& cause);

// For programs that drive the kit frame by frame. Frame n counts from 0 with
// each ProcessMessage; the presentation before the first frame is frame -1.
struct FrameHooks {
  std::function<void(int frame)> beforeEvents;   // at the start of ProcessMessage
  std::function<void(int frame)> beforePresent;  // the frame is drawn, not yet shown
  std::function<void(int frame)> afterPresent;   // on the canvas, before the pacing wait
};
void SetFrameHooks(FrameHooks hooks);

// Off, ScreenFlip only lets the browser run what is waiting and returns. On
// by default.
void SetPacing(bool on);

// A seed for GetRand to take at the next DxLib_Init instead of the clock.
void FixRandomSeed(std::optional<unsigned> seed);

// Sends the page the key events that leave exactly the given keys held:
// presses for those not held yet, releases for those held and not given.
void HoldKeys(const std::vector<int>& scanCodes);

// Makes ProcessMessage report the end from its next call.
void RequestClose();

}  // namespace kit
