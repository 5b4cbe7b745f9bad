/*
 * Turns a snapshot tool's command line, and the key script it names, into one SnapshotRequest. The
 * words are consumed strictly left to right: options, script, directory if the tool has one, then
 * pictures. A failure at any of these steps prints to standard error and returns nothing. Read and
 * KeysAt pass straight through to the kit.
 */
#include "key_script.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

#include "platform/core/replay.h"
#include "platform/core/translation.h"
#include "platform/game_kit.h"

namespace keyscript {

std::optional<KeyChanges> Read(const std::string& path, std::string* error) {
  std::optional<kit::Replay> replay = kit::ReadReplayFile(path, error, kit::Header::kOptional);
  if (!replay) {
    return std::nullopt;
  }
  return std::move(replay->changes);
}

std::vector<int> KeysAt(const KeyChanges& changes, int frame) {
  return kit::KeysAt(changes, frame);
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
  bool seedGiven = false;
  bool languageGiven = false;
  int next = 1;
  // Options go in pairs, so the bound keeps argv[next + 1] inside the arguments. The first word
  // that is no option ends the loop and is taken as KEYS.
  for (; next + 1 < argc; next += 2) {
    const std::string option = argv[next];
    if (option == "--seed") {
      request.seed = static_cast<unsigned>(std::strtoul(argv[next + 1], nullptr, 10));
      seedGiven = true;
    } else if (option == "--language") {
      languageGiven = true;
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
  // Guarantees at least one picture, which the tools rely on when they take pictures.rbegin() for
  // the last frame.
  if (argc - next < (withDir ? 3 : 2)) {
    return usage();
  }
  const std::string path = argv[next++];
  std::string error;
  std::optional<kit::Replay> replay = kit::ReadReplayFile(path, &error, kit::Header::kOptional);
  if (!replay) {
    std::fprintf(stderr, "%s: %s\n", tool.name, error.c_str());
    return std::nullopt;
  }
  // A replay's header gives the seed and the language the command line
  // does not.
  if (std::string ignored; kit::ReadReplayFile(path, &ignored)) {
    // The flags tell an explicit --seed 1 from the default 1, so it still overrides the header.
    request.seed = seedGiven ? request.seed : replay->seed;
    request.language = languageGiven ? request.language : replay->language;
  }
  request.script = std::move(replay->changes);
  if (withDir) {
    request.outDir = argv[next++];
  }
  for (int i = next; i < argc; ++i) {
    const std::string wanted = argv[i];
    const auto at = wanted.find('@');
    if (at == std::string::npos || at == 0) {
      return usage();
    }
    // "title@120" stores "title" under 120; a second name for the same frame replaces the first.
    request.pictures[std::atoi(wanted.c_str() + at + 1)] = wanted.substr(0, at);
  }
  return request;
}

}  // namespace keyscript
