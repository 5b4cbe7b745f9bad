// The game's draw step, which is also its clock: each call advances the
// falling symbol, settles a catch, draws the star, the score, the time and
// the border, counts the time down by one frame and shows game over.
#pragma once

#include "game/state.h"

void GameFrame();
