// The texts a frame draws, as words rather than glyphs: for a host whose
// page can tell them to assistive technology (the browser's live region).
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kit {

struct DrawnText {
  std::string original;  // the game's text or format, before its translation
  std::string shown;     // what was drawn: translated and formatted
  int x = 0;
  int y = 0;
};

// This frame's texts in the order they were drawn. Cleared once the frame
// is shown; its strings keep their room, so that a frame like the last one
// allocates nothing.
class DrawnTexts {
 public:
  void Add(std::string_view original, std::string_view shown, int x, int y) {
    if (count_ == texts_.size()) {
      texts_.emplace_back();
    }
    DrawnText& text = texts_[count_++];
    text.original.assign(original);
    text.shown.assign(shown);
    text.x = x;
    text.y = y;
  }
  void Clear() { count_ = 0; }
  std::span<const DrawnText> Texts() const { return std::span(texts_).first(count_); }

 private:
  std::vector<DrawnText> texts_;
  std::size_t count_ = 0;
};

}  // namespace kit
