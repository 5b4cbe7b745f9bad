// The tutorial page: a static page of text. Its only key, Esc, is handled by
// the frame loop.
#pragma once

// Leaves the page's font size (16) in force; every other screen sets its own.
void TutorialDraw();
