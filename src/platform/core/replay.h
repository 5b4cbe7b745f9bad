// Replays: one run of the game as text, its random seed, its language and
// its keys frame by frame, from which the kit plays the same run again on
// any platform (the format is docs/replays.md).
//
//   minigame replay 1
//   seed 3141592653
//   language ja
//   0 Enter
//   1
//   1000 Right
//   end 1400
//
// After the header, one line per change of keys: the frame from which they
// hold, then the keys down until the next line (none: every key up). A key
// is Esc, Enter, Up, Down, Left or Right, or a scan code in decimal. The
// last line, "end" and a frame, is the last frame played; without it the
// replay ends at its last change. Lines starting with # are comments.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kit {

// The version this program writes and reads.
inline constexpr int kReplayVersion = 1;

// No replay is larger: a whole first game is a few kilobytes.
inline constexpr std::size_t kMostReplayBytes = 1 << 20;

// Frame of a change -> the scan codes down from then on.
using KeyChanges = std::map<int, std::vector<int>>;

struct Replay {
  unsigned seed = 0;
  std::string language;  // a code the program was built with
  KeyChanges changes;
  int lastFrame = 0;  // the last frame played
};

// Whether a text must begin with the header: a replay must, a tool's key
// script may (the seed and the language are then the tool's).
enum class Header { kRequired, kOptional };

// The replay a text holds; nothing where it is not one, with the line and
// what is wrong with it in *error ("line 4: frames go backwards"). A text
// larger than kMostReplayBytes is refused whole.
std::optional<Replay> ReadReplay(std::string_view text, std::string* error,
                                 Header header = Header::kRequired);

// The replay a file holds (a command line's --replay=FILE, a tool's key
// script); nothing where it holds none, with why in *error, the file and
// the line named ("replay.txt: line 4: frames go backwards").
std::optional<Replay> ReadReplayFile(const std::string& path, std::string* error,
                                     Header header = Header::kRequired);

// The keys down in the given frame.
std::vector<int> KeysAt(const KeyChanges& changes, int frame);

// The lines a replay is written in, each with its line's end.
std::string ReplayHeader(unsigned seed, std::string_view language);
std::string ChangeLine(int frame, std::span<const int> keys);
// Always as long, whatever the frame: a recording rewrites it in place.
std::string EndLine(int frame);

}  // namespace kit
