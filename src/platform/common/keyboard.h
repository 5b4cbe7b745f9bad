// The keyboard as the kit reports it, kept from key events alone.
#pragma once

#include <array>

namespace kit {

// Knows which keys are down and which went down since the last snapshot, by
// DirectInput scan code. A key pressed and released between two snapshots
// still reads as down in the next one, once.
class Keyboard {
 public:
  static constexpr int kCodeCount = 256;

  void Press(int code);
  void Release(int code);
  // Every key up, as when the window loses the keyboard; taps already seen
  // are still reported.
  void ReleaseAll();

  // Fills keys[0..255] with 1 for a key down or tapped since the last
  // snapshot, else 0, and starts a new snapshot period.
  void TakeSnapshot(char* keys);

  // Down now, tapped since the last snapshot, or counted in the last
  // snapshot.
  bool IsDown(int code) const;

 private:
  static bool Valid(int code) { return code > 0 && code < kCodeCount; }

  std::array<bool, kCodeCount> down_{};
  std::array<bool, kCodeCount> pressedSinceSnapshot_{};
  std::array<bool, kCodeCount> inSnapshot_{};
};

}  // namespace kit
