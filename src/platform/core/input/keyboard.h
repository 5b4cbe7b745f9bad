// The keyboard as the kit reports it, kept from key events alone.
#pragma once

#include <array>
#include <bitset>
#include <compare>
#include <map>
#include <vector>

namespace kit {

// Who holds a key down: the keyboard itself, or one input of another device
// (a game pad's button or one direction of its stick) that stands for a key.
struct KeyHolder {
  static constexpr int kKeyboard = -1;

  int device = kKeyboard;  // kKeyboard, or the id of a game pad
  int input = 0;           // which of the device's inputs; 0 for the keyboard

  auto operator<=>(const KeyHolder&) const = default;
};

// Knows which keys are down and which went down since the last snapshot, by
// DirectInput scan code. A key pressed and released between two snapshots
// still reads as down in the next one, once.
//
// Several holders may hold the same key, as a key and a pad button that
// stand for the same code: it is one key, down from the first press among
// them until the last of them lets go. Press and Release without a holder
// are the keyboard's.
class Keyboard {
 public:
  static constexpr int kCodeCount = 256;

  void Press(int code) { Press(code, KeyHolder{}); }
  void Release(int code) { Release(code, KeyHolder{}); }
  // A holder that already holds the code, or does not, changes nothing.
  void Press(int code, KeyHolder holder);
  void Release(int code, KeyHolder holder);
  // Every key the device holds is let go, as when a pad is pulled out.
  void ReleaseDevice(int device);
  // Every key the keyboard holds up, as when the window loses the keyboard;
  // taps already seen are still reported. Other devices keep theirs.
  void ReleaseAll() { ReleaseDevice(KeyHolder::kKeyboard); }

  // Fills keys[0..255] with 1 for a key down or tapped since the last
  // snapshot, else 0, and starts a new snapshot period.
  void TakeSnapshot(char* keys);

  // Down now, tapped since the last snapshot, or counted in the last
  // snapshot.
  bool IsDown(int code) const;

  // The codes the next snapshot would count, held by any holder or tapped
  // since the last one, in order: what a replay holds for the frame.
  std::vector<int> HeldOrTapped() const;

 private:
  using Codes = std::bitset<kCodeCount>;

  static bool Valid(int code) { return code > 0 && code < kCodeCount; }
  bool Down(int code) const { return holderCount_[code] > 0; }

  std::map<KeyHolder, Codes> held_;  // what each holder holds; none empty
  std::array<int, kCodeCount> holderCount_{};
  std::array<bool, kCodeCount> pressedSinceSnapshot_{};
  std::array<bool, kCodeCount> inSnapshot_{};
};

}  // namespace kit
