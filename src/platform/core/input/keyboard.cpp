/*
 * Each holder's set of codes and each code's count of holders tell the same facts twice, so
 * pressing and releasing change both together.
 */
#include "platform/core/input/keyboard.h"

#include <limits>

namespace kit {

void Keyboard::Press(int code, KeyHolder holder) {
  if (!Valid(code)) {
    return;
  }
  // Indexing may add an empty set, so the code is checked first: a refused one leaves no entry.
  Codes& codes = held_[holder];
  if (!codes[code]) {
    codes.set(code);
    ++holderCount_[code];
    pressedSinceSnapshot_[code] = true;
  }
}

void Keyboard::Release(int code, KeyHolder holder) {
  const auto found = held_.find(holder);
  if (!Valid(code) || found == held_.end() || !found->second[code]) {
    return;
  }
  found->second.reset(code);
  --holderCount_[code];
  if (found->second.none()) {
    held_.erase(found);
  }
}

void Keyboard::ReleaseDevice(int device) {
  // Holders sort by device, then input, so the lowest input finds the device's first.
  for (auto it = held_.lower_bound(KeyHolder{device, std::numeric_limits<int>::min()});
       it != held_.end() && it->first.device == device;) {
    for (int code = 0; code < kCodeCount; ++code) {
      holderCount_[code] -= it->second[code] ? 1 : 0;
    }
    it = held_.erase(it);
  }
}

void Keyboard::TakeSnapshot(char* keys) {
  for (int k = 0; k < kCodeCount; ++k) {
    inSnapshot_[k] = Down(k) || pressedSinceSnapshot_[k];
    keys[k] = inSnapshot_[k] ? 1 : 0;
  }
  pressedSinceSnapshot_.fill(false);
}

std::vector<int> Keyboard::HeldOrTapped() const {
  std::vector<int> codes;
  for (int k = 1; k < kCodeCount; ++k) {
    if (Down(k) || pressedSinceSnapshot_[k]) {
      codes.push_back(k);
    }
  }
  return codes;
}

bool Keyboard::IsDown(int code) const {
  // The snapshot clears the tap flags; inSnapshot_ keeps a tap it counted reading as down until
  // the next one.
  return Valid(code) && (Down(code) || pressedSinceSnapshot_[code] || inSnapshot_[code]);
}

}  // namespace kit
