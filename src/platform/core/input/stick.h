// An analogue stick read as the four arrow keys.
#pragma once

namespace kit {

// A stick's axes run from -32768 to 32767, the full push left or up to the
// full push right or down, 0 at rest.
inline constexpr int kStickFullUnits = 32767;

// A direction is pressed once its axis is pushed past half way, and let go
// once the axis falls back below a third. A stick resting off centre, even
// a worn one, presses nothing; a push held near the threshold does not
// flicker on and off; and a full push along one axis, up to 30 degrees
// askew as thumbs push, does not press the other, while a push between two
// axes presses both.
inline constexpr int kStickPressUnits = kStickFullUnits / 2;
inline constexpr int kStickReleaseUnits = kStickFullUnits / 3;

// Each axis's direction: -1 left or up, 0 neither, 1 right or down.
struct StickDirections {
  int horizontal = 0;
  int vertical = 0;

  bool operator==(const StickDirections&) const = default;
};

// Keeps the directions a stick presses from its axis events, with the dead
// zone and hysteresis above; each axis on its own.
class Stick {
 public:
  void MoveHorizontal(int units) { directions_.horizontal = Next(directions_.horizontal, units); }
  void MoveVertical(int units) { directions_.vertical = Next(directions_.vertical, units); }
  StickDirections Directions() const { return directions_; }

 private:
  // The direction of an axis now at units that had the given one.
  static int Next(int direction, int units);

  StickDirections directions_;
};

}  // namespace kit
