// A run recorded as a replay (replay.h) while it plays: the keys the game
// sees in each frame, as a line for each change. Kept in memory for the
// page to offer, and written to a file where the player asked for one.
//
// The file is written as the run goes: each change is written and flushed
// as it comes, and the end line after it is rewritten in place every frame,
// so that a run killed at any moment leaves a whole replay of every frame
// up to the kill.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace kit {

class Recording {
 public:
  // A recording of a run with the seed and the language, written into the
  // file as well where one is given (the recording then owns it).
  Recording(unsigned seed, std::string_view language, std::FILE* file);
  ~Recording();
  Recording(const Recording&) = delete;
  Recording& operator=(const Recording&) = delete;

  // The keys the game sees down in the frame, frames counted from 0, each
  // frame once and in order.
  void Frame(int frame, const std::vector<int>& keys);

  // The replay so far, its end the last frame given.
  std::string Text() const;

  // Whether every write of the file so far went through.
  bool Written() const { return written_; }

 private:
  void Write(long at, const std::string& text);

  std::string lines_;  // the header and the changes
  std::vector<int> last_;
  int frame_ = -1;
  std::FILE* file_;
  long endAt_ = 0;  // where the file's end line begins
  bool written_ = true;
};

}  // namespace kit
