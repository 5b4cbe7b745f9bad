// The title menu: the title, a hint, the two entries, the cursor and the
// credit line.
#pragma once

#include <cstdint>

// The entry the cursor points at: 0 the game, 1 the tutorial page. It is
// never reset, so the menu comes back with the entry that was chosen last.
using MenuCursor = std::int32_t;
extern MenuCursor cursor;

// Up and Down move the cursor to the other entry; Enter enters the entry the
// cursor points at. Each acts in the frame its key goes down, once.
void MenuInput();

void MenuDraw();
