// One line of text on a page: where it stands, what it says, its colour.
#pragma once

#include "shared/rgb.h"

struct TextLine {
  int x;
  int y;
  const char* text;
  Rgb colour;
};

// Draws one line with DrawString at the current font size.
void DrawTextLine(const TextLine& line);
