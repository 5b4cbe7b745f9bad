/*
 * Converts the line's colour through ColorOf on each call, just before DrawString needs it.
 */
#include "screens/text_line.h"

#include "platform/game_kit.h"

void DrawTextLine(const TextLine& line) {
  DrawString(line.x, line.y, line.text, ColorOf(line.colour), 0);
}
