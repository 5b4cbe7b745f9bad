/*
 * An axis's last direction lowers the threshold for keeping it.
 */
#include "platform/core/input/stick.h"

namespace kit {

int Stick::Next(int direction, int units) {
  const int sign = units > 0 ? 1 : units < 0 ? -1 : 0;
  const int magnitude = units < 0 ? -units : units;
  // At 12000 units, 1 stays 1 but 0 stays 0.
  if (direction != 0 && sign == direction && magnitude >= kStickReleaseUnits) {
    return direction;
  }
  return magnitude >= kStickPressUnits ? sign : 0;
}

}  // namespace kit
