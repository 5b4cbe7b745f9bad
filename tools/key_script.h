// Key scripts: which keys are down in which frame, as a small text file.
//
// One line per change of keys: the frame from which they hold, then the keys
// down until the next line (none: every key up). A key is Esc, Enter, Up,
// Down, Left or Right, or a scan code in decimal. Lines starting with # are
// comments.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace keyscript {

// Frame of a change -> the scan codes down from then on.
using KeyChanges = std::map<int, std::vector<int>>;

// Nothing when the file cannot be read or a line is malformed; error then
// says which line.
std::optional<KeyChanges> Read(const std::string& path, std::string* error);

// The keys down in the given frame.
std::vector<int> KeysAt(const KeyChanges& changes, int frame);

}  // namespace keyscript
