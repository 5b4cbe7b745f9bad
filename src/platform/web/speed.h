// The page's speed, for the page's entry (main.cpp).
#pragma once

namespace kit::browser {

// Sets the kit's speed to the one kept from an earlier visit, or full
// speed, and offers the page's speed controls the speeds a player may
// choose.
void TakePagesSpeed();

}  // namespace kit::browser
