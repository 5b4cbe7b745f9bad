// The command line the snapshot tools share: what each reads from it, and
// what it says before it exits when the line is wrong.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "key_script.h"

namespace {

// A key script that exists, so that the cases expecting a request get past reading it; REPLAY_DIR
// has to be defined when this is compiled.
const std::string kKeys = std::string(REPLAY_DIR) + "/replay.keys";

struct Case {
  const char* what;
  keyscript::SnapshotTool tool;
  std::vector<std::string> args;  // after the program's name
  // Empty when the line must be refused. The script in it is not compared, so the cases leave it
  // {}.
  std::optional<keyscript::SnapshotRequest> request;
  std::string said;  // on standard error
};

TEST(SnapshotRequest, ReadsTheSeedTheDirectoryAndThePicturesOrSaysWhatIsWrong) {
  const keyscript::SnapshotTool withDir{"shot", "OUT_DIR"};
  // With no second member set, the pictures follow KEYS directly and the expected outDir is empty.
  const keyscript::SnapshotTool withoutDir{"web-shot"};
  const std::string usageWithDir =
      "usage: shot [--seed N] [--language LANG] KEYS OUT_DIR NAME@FRAME...\n";
  const std::string usageWithoutDir =
      "usage: web-shot [--seed N] [--language LANG] KEYS NAME@FRAME...\n";
  // A picture is written name first but held frame first: menu@20 becomes {20, "menu"}. Without
  // options the seed is 1 and the language ja.
  const Case cases[] = {
      {"seed, directory and two pictures",
       withDir,
       {"--seed", "7", kKeys, "out", "menu@20", "game@80"},
       keyscript::SnapshotRequest{7, "ja", {}, "out", {{20, "menu"}, {80, "game"}}},
       ""},
      {"a language, then a seed",
       withDir,
       {"--language", "en", "--seed", "3", kKeys, "out", "menu@20"},
       keyscript::SnapshotRequest{3, "en", {}, "out", {{20, "menu"}}},
       ""},
      {"a language the program has not",
       withoutDir,
       {"--language", "xx", kKeys, "menu@0"},
       std::nullopt,
       "web-shot: no language xx\n"},
      {"no seed, no directory",
       withoutDir,
       {kKeys, "menu@0"},
       keyscript::SnapshotRequest{1, "ja", {}, "", {{0, "menu"}}},
       ""},
      {"no picture", withDir, {kKeys, "out"}, std::nullopt, usageWithDir},
      {"a picture without a name", withoutDir, {kKeys, "@5"}, std::nullopt, usageWithoutDir},
      {"a picture without a frame", withoutDir, {kKeys, "menu"}, std::nullopt, usageWithoutDir},
      {"no key script",
       withDir,
       {"/nonexistent.keys", "out", "menu@1"},
       std::nullopt,
       "shot: cannot read /nonexistent.keys\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A name no expected message contains: the messages carry the tool's own name, as in "shot:
    // cannot read".
    std::vector<std::string> words{"program"};
    words.insert(words.end(), c.args.begin(), c.args.end());
    std::vector<char*> argv;
    // The pointers lead into words, so it has to be complete before the first is taken: growing it
    // later could move the strings.
    for (std::string& word : words) {
      argv.push_back(word.data());
    }
    testing::internal::CaptureStderr();
    const auto request =
        keyscript::ReadSnapshotRequest(c.tool, static_cast<int>(argv.size()), argv.data());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.said);
    // Stops the whole test on a mismatch, so c.request is never read below while empty.
    ASSERT_EQ(request.has_value(), c.request.has_value());
    if (request) {
      EXPECT_EQ(request->seed, c.request->seed);
      EXPECT_EQ(request->language, c.request->language);
      EXPECT_EQ(request->outDir, c.request->outDir);
      EXPECT_EQ(request->pictures, c.request->pictures);
      EXPECT_FALSE(request->script.empty()) << "the key script was read";
    }
  }
}

}  // namespace
