// What the kit core offers its hosts, beyond the picture's helpers
// (picture.h, damage.h) and the keyboard (keyboard.h): the frame rate, the
// way to report a failure or tell a notice, and the glyphs a frame's list
// draws. What the hosts provide the core is in host.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "platform/core/draw/glyph_atlas.h"

namespace kit {

// Says one line naming a failure, "minigame: " and the cause (with
// host::Say), and remembers that the run failed: the process then exits
// with 1.
void ReportFailure(const std::string& cause);

// Tells the player one thing the run goes on from, or ends well after:
// "minigame: " and the text (with host::Note). The exit status stays as it
// is.
void Notice(const std::string& text);

// The frames a second the kit keeps to.
inline constexpr std::uint32_t kFramesPerSecond = 60;

// The glyphs a frame's list draws (DrawOp's glyph, glyph_atlas.h), for a
// host whose display keeps glyphs of its own: how many there are, a
// glyph's index among them from 0, by which the host keeps what it made of
// it, and its ink.
std::size_t GlyphCount();
std::size_t GlyphIndex(const AtlasGlyph& glyph);
std::span<const AtlasRun> GlyphInk(const AtlasGlyph& glyph);

}  // namespace kit
