/*
 * Key events write two flag tables indexed by scan code, and TakeSnapshot combines them into a
 * third, which IsDown reads as well; codes outside 1 to 255 are ignored.
 */
#include "platform/common/keyboard.h"

namespace kit {

void Keyboard::Press(int code) {
  if (Valid(code)) {
    down_[code] = true;
    pressedSinceSnapshot_[code] = true;
  }
}

void Keyboard::Release(int code) {
  if (Valid(code)) {
    // The tap mark is left set, so the next snapshot still counts this key.
    down_[code] = false;
  }
}

void Keyboard::ReleaseAll() {
  down_.fill(false);
}

void Keyboard::TakeSnapshot(char* keys) {
  for (int k = 0; k < kCodeCount; ++k) {
    inSnapshot_[k] = down_[k] || pressedSinceSnapshot_[k];
    keys[k] = inSnapshot_[k] ? 1 : 0;
  }
  pressedSinceSnapshot_.fill(false);
}

bool Keyboard::IsDown(int code) const {
  return Valid(code) && (down_[code] || pressedSinceSnapshot_[code] || inSnapshot_[code]);
}

}  // namespace kit
