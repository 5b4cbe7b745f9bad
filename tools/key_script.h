// Key scripts: which keys are down in which frame, as a small text file:
// a replay's lines (platform/core/replay.h), with or without its header,
// whose seed and language a tool takes from its own command line.
#pragma once

#include <map>
#include <optional>

#include <string>
#include <vector>
#include "platform/core/replay.h"

namespace keyscript {

// Frame of a change -> the scan codes down from then on.
using KeyChanges = kit::KeyChanges;

// Nothing when the file cannot be read or a line is malformed; error then
// says which line.
std::optional<KeyChanges> Read(const std::string& path, std::string* error);

// The keys down in the given frame.
std::vector<int> KeysAt(const KeyChanges& changes, int frame);

// The command line every snapshot tool reads, [--seed N] [--language LANG]
// KEYS [DIR] NAME@FRAME..., where DIR is there for the tools that write
// files and LANG is one of the program's languages (kit::SetLanguage).
// Where KEYS is a whole replay, its seed and language are the ones not
// given.
struct SnapshotTool {
  const char* name;           // as it names itself in its messages
  const char* dir = nullptr;  // what its usage calls DIR; none for a tool without one
};

// What a snapshot tool is asked for.
struct SnapshotRequest {
  unsigned seed = 1;
  std::string language = "ja";
  KeyChanges script;
  std::string outDir;                   // where the tool writes files
  std::map<int, std::string> pictures;  // frame -> name, at least one
};

// Reads the tool's arguments (argv[0] is the program). Nothing when they are
// malformed or the key script cannot be read: the usage or the reason is
// then on standard error, and the tool exits with status 2.
std::optional<SnapshotRequest> ReadSnapshotRequest(const SnapshotTool& tool, int argc, char** argv);

}  // namespace keyscript
