// How gtest shows the game's own values in a failed comparison: by their
// names and fields, "GameState{score 870, timeLeft 0, ...}", instead of a
// dump of their bytes. Every test file sees these through support.h, so that
// every one of them prints the same way.
#pragma once

#include <array>
#include <ostream>
#include <string_view>

#include "game/state.h"
#include "shared/loop_state.h"

namespace printers {

inline std::string_view NameOf(Screen value) {
  switch (value) {
    case Screen::Menu:
      return "Menu";
    case Screen::Game:
      return "Game";
    case Screen::Tutorial:
      return "Tutorial";
  }
  return {};
}

inline std::string_view NameOf(ShapeKind value) {
  switch (value) {
    case ShapeKind::Circle:
      return "Circle";
    case ShapeKind::Square:
      return "Square";
    case ShapeKind::DownTriangle:
      return "DownTriangle";
    case ShapeKind::UpTriangle:
      return "UpTriangle";
  }
  return {};
}

inline std::string_view NameOf(MoveDirection value) {
  switch (value) {
    case MoveDirection::None:
      return "None";
    case MoveDirection::Left:
      return "Left";
    case MoveDirection::Right:
      return "Right";
  }
  return {};
}

// The name, or the number of a value outside the enumeration, which is
// itself worth seeing.
template <typename Enum>
void PrintEnum(Enum value, std::ostream* out) {
  const std::string_view name = NameOf(value);
  if (name.empty()) {
    *out << "(out of range: " << static_cast<long long>(value) << ')';
  } else {
    *out << name;
  }
}

}  // namespace printers

inline void PrintTo(Screen value, std::ostream* out) {
  printers::PrintEnum(value, out);
}

inline void PrintTo(ShapeKind value, std::ostream* out) {
  printers::PrintEnum(value, out);
}

inline void PrintTo(MoveDirection value, std::ostream* out) {
  printers::PrintEnum(value, out);
}

inline void PrintTo(const FallingShape& shape, std::ostream* out) {
  *out << "{x " << shape.x << ", y " << shape.y << '}';
}

inline void PrintTo(const GameState& state, std::ostream* out) {
  *out << "GameState{score " << state.score << ", timeLeft " << state.timeLeft << ", playerX "
       << state.playerX << ", tint " << state.tint << ", moving " << state.moving << ", direction ";
  PrintTo(state.direction, out);
  *out << ", currentKind ";
  PrintTo(state.currentKind, out);
  *out << ", shapes {";
  for (int kind = 0; kind < kShapeKindCount; ++kind) {
    *out << (kind > 0 ? ", " : "");
    PrintTo(static_cast<ShapeKind>(kind), out);
    *out << ' ';
    PrintTo(state.shapes[kind], out);
  }
  *out << "}}";
}
