// What the kit core offers its hosts, beyond the picture's helpers
// (picture.h, damage.h) and the keyboard (keyboard.h): the frame rate, the
// way to report a failure or tell a notice, and the frame being shown as its list. What the
// hosts provide the core is in host.h.
#pragma once

#include <cstdint>
#include <string>

#include "platform/core/draw/drawing.h"
#include "platform/core/draw/glyph_atlas.h"
#include "platform/core/frame_texts.h"

namespace kit {

// Says one line naming a failure, "minigame: " and the cause (with
// host::Say), and remembers that the run failed: the process then exits
// with 1.
void ReportFailure(const std::string& cause);

// Says one line telling the player something the run goes on from, or ends
// well after: "minigame: " and the text (with host::Say). The exit status
// stays as it is.
void Notice(const std::string& text);

// The frames a second the kit keeps to.
inline constexpr std::uint32_t kFramesPerSecond = 60;

// The frame Show is showing, as the kit's list of its fills and glyphs
// (drawing.h), for a host whose display can draw them itself: in order,
// they make the picture, where the list is whole; where it is not, the
// picture is only in the canvas. Asked within Show.
FrameDrawing::Shown FrameShown();

// The texts of the frame Show is showing, as words (frame_texts.h), for a
// host whose page tells them to assistive technology. Asked within Show.
std::span<const DrawnText> FrameTexts();

}  // namespace kit
