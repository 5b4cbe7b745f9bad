/*
 * Turns a key script into a map from frame to held keys, looks up the keys for a frame, and reads
 * a snapshot tool's command line. Read stores only the changes, so KeysAt has to find the one
 * still in force. ReadSnapshotRequest calls Read itself and hands the map on in the request.
 * Failures come back as an empty optional: Read leaves its reason in a string, ReadSnapshotRequest
 * prints to standard error.
 */
#include "key_script.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

#include "platform/core/translation.h"
#include "platform/game_kit.h"

namespace keyscript {
namespace {

const std::map<std::string, int> kNames{{"Esc", kScanEscape},  {"Enter", kScanReturn},
                                        {"Up", kScanUp},       {"Left", kScanLeft},
                                        {"Right", kScanRight}, {"Down", kScanDown}};

std::optional<int> KeyOf(const std::string& word) {
  if (const auto named = kNames.find(word); named != kNames.end()) {
    return named->second;
  }
  std::istringstream number(word);
  int code = 0;
  // eof() holds only if the digits ran to the end of the word, so 40 passes and 40x does not.
  if (number >> code && number.eof() && code >= 0 && code < 256) {
    return code;
  }
  return std::nullopt;
}

}  // namespace

std::optional<KeyChanges> Read(const std::string& path, std::string* error) {
  std::ifstream file(path);
  if (!file) {
    *error = "cannot read " + path;
    return std::nullopt;
  }
  KeyChanges changes;
  std::string line;
  for (int number = 1; std::getline(file, line); ++number) {
    std::istringstream words(line);
    std::string first;
    if (!(words >> first) || first[0] == '#') {
      continue;
    }
    // At most nine digits, so the largest frame is 999999999, which fits an int; std::stoi below
    // would throw on a number too big for one.
    if (first.size() > 9 || first.find_first_not_of("0123456789") != std::string::npos) {
      *error = path + ":" + std::to_string(number) + ": a line starts with its frame";
      return std::nullopt;
    }
    std::vector<int>& keys = changes[std::stoi(first)];
    // A frame given twice keeps the keys of its last line; the two are not joined.
    keys.clear();
    for (std::string word; words >> word;) {
      const std::optional<int> key = KeyOf(word);
      if (!key) {
        *error = path + ":" + std::to_string(number) + ": no key is called " + word;
        return std::nullopt;
      }
      keys.push_back(*key);
    }
  }
  return changes;
}

// upper_bound finds the first change after the frame; the one before it still holds. With changes
// at 0 and 30, frame 29 gets the keys of 0 and frame 30 its own. Before the first change no key is
// down.
std::vector<int> KeysAt(const KeyChanges& changes, int frame) {
  const auto after = changes.upper_bound(frame);
  return after == changes.begin() ? std::vector<int>{} : std::prev(after)->second;
}

std::optional<SnapshotRequest> ReadSnapshotRequest(const SnapshotTool& tool, int argc,
                                                   char** argv) {
  const bool withDir = tool.dir != nullptr;
  const auto usage = [&]() -> std::optional<SnapshotRequest> {
    std::fprintf(stderr, "usage: %s [--seed N] [--language LANG] KEYS %s%sNAME@FRAME...\n",
                 tool.name, withDir ? tool.dir : "", withDir ? " " : "");
    return std::nullopt;
  };
  SnapshotRequest request;
  int next = 1;
  for (; next + 1 < argc; next += 2) {
    const std::string option = argv[next];
    if (option == "--seed") {
      request.seed = static_cast<unsigned>(std::strtoul(argv[next + 1], nullptr, 10));
    } else if (option == "--language") {
      request.language = argv[next + 1];
      if (request.language != kit::kGameLanguage &&
          kit::FindTranslation(request.language) == nullptr) {
        std::fprintf(stderr, "%s: no language %s\n", tool.name, request.language.c_str());
        return std::nullopt;
      }
    } else {
      break;
    }
  }
  // KEYS, the directory if the tool has one, and at least one picture must remain, so a returned
  // request never has an empty pictures map.
  if (argc - next < (withDir ? 3 : 2)) {
    return usage();
  }
  std::string error;
  std::optional<KeyChanges> script = Read(argv[next++], &error);
  if (!script) {
    std::fprintf(stderr, "%s: %s\n", tool.name, error.c_str());
    return std::nullopt;
  }
  request.script = std::move(*script);
  if (withDir) {
    request.outDir = argv[next++];
  }
  for (int i = next; i < argc; ++i) {
    const std::string wanted = argv[i];
    const auto at = wanted.find('@');
    if (at == std::string::npos || at == 0) {
      return usage();
    }
    request.pictures[std::atoi(wanted.c_str() + at + 1)] = wanted.substr(0, at);
  }
  return request;
}

}  // namespace keyscript
