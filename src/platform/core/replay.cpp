/*
 * Turns replay text into a Replay and writes the lines such a text is made of. Reading goes in one
 * pass: Lines hands ReadReplay the words of one meaningful line at a time, the header is checked
 * in its fixed order, and the rest become key changes whose frames strictly rise. Any error ends
 * the reading with a message and no partial result. ReadReplayFile loads the bytes and puts the
 * path before that message. KeysAt looks up the finished map, while ReplayHeader, ChangeLine and
 * EndLine produce what ReadReplay accepts, so both sides must change together.
 */
#include "platform/core/replay.h"

#include <array>
#include <charconv>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <utility>

#include "platform/core/translation.h"
#include "platform/game_kit.h"

namespace kit {
namespace {

// ReplayHeader writes this as one string, but ReadReplay compares its two words separately, so a
// new wording has to be changed there as well.
constexpr std::string_view kMagic = "minigame replay";

struct NamedKey {
  std::string_view name;
  int code;
};
// Read in both directions, by KeyOf and NameOf. Names match exactly, case included: "enter" is no
// key.
constexpr std::array<NamedKey, 6> kNamedKeys{{{"Esc", kScanEscape},
                                              {"Enter", kScanReturn},
                                              {"Up", kScanUp},
                                              {"Down", kScanDown},
                                              {"Left", kScanLeft},
                                              {"Right", kScanRight}}};

// The most digits a frame has: nine, well past any run (a day is five
// million frames), and never past an int.
constexpr std::size_t kMostFrameDigits = 9;

// The line's words, split at spaces and tabs.
std::vector<std::string_view> WordsOf(std::string_view line) {
  std::vector<std::string_view> words;
  std::size_t at = 0;
  while (at < line.size()) {
    // The carriage return counts as a space too, so a file with Windows line ends gives the same
    // words.
    const std::size_t start = line.find_first_not_of(" \t\r", at);
    if (start == std::string_view::npos) {
      break;
    }
    const std::size_t end = std::min(line.find_first_of(" \t\r", start), line.size());
    words.push_back(line.substr(start, end - start));
    at = end;
  }
  return words;
}

// A whole number in decimal digits alone, of at most so many digits.
template <typename Number>
std::optional<Number> NumberOf(std::string_view word, std::size_t mostDigits) {
  Number value{};
  // Digits only: from_chars would take a sign.
  if (word.empty() || word.size() > mostDigits ||
      word.find_first_not_of("0123456789") != std::string_view::npos) {
    return std::nullopt;
  }
  // The digit limit alone does not rule out overflow: a ten-digit seed such as 4294967296 gets
  // this far and is refused here by the error from_chars returns.
  const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
  if (error != std::errc{} || end != word.data() + word.size()) {
    return std::nullopt;
  }
  return value;
}

// A name or a decimal scan code. The number may still be outside 1 to 255; ReadReplay checks that,
// so it can tell an unknown name from a bad code.
std::optional<int> KeyOf(std::string_view word) {
  for (const NamedKey& key : kNamedKeys) {
    if (word == key.name) {
      return key.code;
    }
  }
  return NumberOf<int>(word, kMostFrameDigits);
}

// The inverse of KeyOf: a code without a name is written in decimal, which KeyOf reads back as the
// same code.
std::string NameOf(int code) {
  for (const NamedKey& key : kNamedKeys) {
    if (code == key.code) {
      return std::string(key.name);
    }
  }
  return std::to_string(code);
}

// Reads a text line by line, keeping the number of the line it is on.
class Lines {
 public:
  explicit Lines(std::string_view text) : text_(text) {}

  // The next line that is neither blank nor a comment, as its words;
  // nothing at the end.
  std::optional<std::vector<std::string_view>> Next() {
    while (at_ < text_.size()) {
      const std::size_t end = std::min(text_.find('\n', at_), text_.size());
      const std::string_view line = text_.substr(at_, end - at_);
      at_ = end + 1;
      ++number_;
      std::vector<std::string_view> words = WordsOf(line);
      if (!words.empty() && !words.front().starts_with('#')) {
        return words;
      }
    }
    return std::nullopt;
  }

  // What is wrong, on the line last read.
  std::optional<Replay> Fail(std::string* error, const std::string& what) const {
    *error = "line " + std::to_string(number_) + ": " + what;
    return std::nullopt;
  }
  std::optional<Replay> FailAtTheEnd(std::string* error, const std::string& what) const {
    *error = "line " + std::to_string(number_ + 1) + ": " + what;
    return std::nullopt;
  }

 private:
  std::string_view text_;
  std::size_t at_ = 0;
  int number_ = 0;
};

}  // namespace

std::optional<Replay> ReadReplay(std::string_view text, std::string* error, Header header) {
  if (text.size() > kMostReplayBytes) {
    *error = "larger than " + std::to_string(kMostReplayBytes / 1024) + " KiB";
    return std::nullopt;
  }
  Replay replay;
  replay.language = std::string(kGameLanguage);
  Lines lines(text);
  std::optional<std::vector<std::string_view>> words = lines.Next();
  // Two words are enough to count as a header, so one with its version missing gets the header's
  // own message even where a header is optional, instead of being read as a key change.
  const bool headed =
      words && words->size() >= 2 && (*words)[0] == "minigame" && (*words)[1] == "replay";
  if (headed) {
    const std::optional<int> version =
        words->size() == 3 ? NumberOf<int>((*words)[2], 9) : std::nullopt;
    if (!version) {
      return lines.Fail(error, "the header is \"" + std::string(kMagic) + " VERSION\"");
    }
    if (*version != kReplayVersion) {
      return lines.Fail(error, "version " + std::to_string(*version) +
                                   " is unknown; this game reads version " +
                                   std::to_string(kReplayVersion));
    }
    words = lines.Next();
    if (!words || words->size() != 2 || (*words)[0] != "seed") {
      return words ? lines.Fail(error, "the seed comes next: \"seed N\"")
                   : lines.FailAtTheEnd(error, "the seed comes next: \"seed N\"");
    }
    const std::optional<unsigned> seed = NumberOf<unsigned>((*words)[1], 10);
    if (!seed) {
      return lines.Fail(error, "the seed is a number from 0 to 4294967295");
    }
    replay.seed = *seed;
    words = lines.Next();
    if (!words || words->size() != 2 || (*words)[0] != "language") {
      return words ? lines.Fail(error, "the language comes next: \"language CODE\"")
                   : lines.FailAtTheEnd(error, "the language comes next: \"language CODE\"");
    }
    const std::string_view language = (*words)[1];
    if (language != kGameLanguage && FindTranslation(language) == nullptr) {
      return lines.Fail(error, "this game has no language " + std::string(language));
    }
    replay.language = std::string(language);
    words = lines.Next();
  } else if (header == Header::kRequired) {
    return words ? lines.Fail(error, "a replay begins \"" + std::string(kMagic) + " " +
                                         std::to_string(kReplayVersion) + "\"")
                 : lines.FailAtTheEnd(error, "a replay begins \"" + std::string(kMagic) + " " +
                                                 std::to_string(kReplayVersion) + "\"");
  }

  std::optional<int> ended;
  for (; words; words = lines.Next()) {
    // Tested before anything else, so a second end line is refused too; comments and blank lines
    // never get here and may follow the end.
    if (ended) {
      return lines.Fail(error, "nothing comes after the end");
    }
    if ((*words)[0] == "end") {
      const std::optional<int> frame =
          words->size() == 2 ? NumberOf<int>((*words)[1], kMostFrameDigits) : std::nullopt;
      if (!frame) {
        return lines.Fail(error, "the end is \"end FRAME\"");
      }
      // The end may share the last change's frame: after a change at 1000, "end 1000" is accepted
      // and "end 999" is not.
      if (!replay.changes.empty() && *frame < replay.changes.rbegin()->first) {
        return lines.Fail(error, "the end comes before the last change");
      }
      ended = *frame;
      continue;
    }
    const std::optional<int> frame = NumberOf<int>((*words)[0], kMostFrameDigits);
    if (!frame) {
      return lines.Fail(error, "a line starts with its frame, a number");
    }
    // An equal frame is refused as well, so the emplace below always inserts and the map's last
    // entry is the latest line read.
    if (!replay.changes.empty() && *frame <= replay.changes.rbegin()->first) {
      return lines.Fail(error, "frames go backwards");
    }
    std::vector<int> keys;
    for (auto word = words->begin() + 1; word != words->end(); ++word) {
      const std::optional<int> key = KeyOf(*word);
      if (!key) {
        return lines.Fail(error, "no key is called " + std::string(*word));
      }
      if (*key < 1 || *key > 255) {
        return lines.Fail(error, "key " + std::string(*word) + " is out of range (1 to 255)");
      }
      keys.push_back(*key);
    }
    replay.changes.emplace(*frame, std::move(keys));
  }
  replay.lastFrame = ended ? *ended : replay.changes.empty() ? 0 : replay.changes.rbegin()->first;
  return replay;
}

std::optional<Replay> ReadReplayFile(const std::string& path, std::string* error, Header header) {
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    *error = "cannot read " + path;
    return std::nullopt;
  }
  // One byte past the most a replay holds is enough to refuse it.
  std::string text(kMostReplayBytes + 1, '\0');
  file.read(text.data(), static_cast<std::streamsize>(text.size()));
  // A file shorter than the buffer sets the fail and end bits, which is the normal case here; only
  // the bad bit means the reading itself broke.
  if (file.bad()) {
    *error = "cannot read " + path;
    return std::nullopt;
  }
  text.resize(static_cast<std::size_t>(file.gcount()));
  std::string why;
  std::optional<Replay> replay = ReadReplay(text, &why, header);
  if (!replay) {
    *error = path + ": " + why;
  }
  return replay;
}

// Takes the last change at or before the frame. With changes at 0, 1 and 1000, frame 999 finds
// 1000 as the first later one and steps back to the keys of 1; frame 1000 gets its own. Before the
// first change no key is down.
std::vector<int> KeysAt(const KeyChanges& changes, int frame) {
  const auto after = changes.upper_bound(frame);
  return after == changes.begin() ? std::vector<int>{} : std::prev(after)->second;
}

std::string ReplayHeader(unsigned seed, std::string_view language) {
  return std::string(kMagic) + " " + std::to_string(kReplayVersion) + "\nseed " +
         std::to_string(seed) + "\nlanguage " + std::string(language) + "\n";
}

std::string ChangeLine(int frame, std::span<const int> keys) {
  std::string line = std::to_string(frame);
  for (const int key : keys) {
    line.append(" ").append(NameOf(key));
  }
  return line.append("\n");
}

// Nine digits with leading zeros, the most ReadReplay takes for a frame: 1400 becomes "end
// 000001400", 14 bytes with the newline. Recording writes over the old end line without cutting
// the file, so a shorter line would leave stray bytes behind it.
std::string EndLine(int frame) {
  char line[32];
  std::snprintf(line, sizeof line, "end %09d\n", frame);
  return line;
}

}  // namespace kit
