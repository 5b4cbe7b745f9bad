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

// What a snapshot tool is asked for: [--seed N] KEYS [OUT_DIR] NAME@FRAME...
struct SnapshotRequest {
  unsigned seed = 1;
  KeyChanges script;
  std::string outDir;                   // where the tool writes files
  std::map<int, std::string> pictures;  // frame -> name, at least one
};

// Reads a snapshot tool's arguments (argv[0] is the program). Nothing when
// they are malformed (error then empty: show the usage) or the key script
// cannot be read (error says why).
std::optional<SnapshotRequest> ReadSnapshotRequest(int argc, char** argv, bool withOutDir,
                                                   std::string* error);

}  // namespace keyscript
