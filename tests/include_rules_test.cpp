// The kit header is the only door: the game's code (src/main, src/screens,
// src/game, src/shared) includes platform/game_kit.h, its own headers and
// the standard library, nothing else, so that it builds unchanged against
// every kit. Its folders include downwards only: the loop (main) the
// screens and the game, those two what they share (shared), and that the
// kit header; never upwards or sideways.
//
// The kit behind it has rules of its own. Its core (src/platform/core)
// includes no platform library and no host; its parts beneath the face
// (draw, input, pace) include only their own headers. A host (sdl, web,
// win32) includes of the core only host.h and the headers it offers, and
// never another host.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace {

namespace fs = std::filesystem;

const fs::path kSourceDir = fs::weakly_canonical(MINIGAME_SOURCE_DIR);
// The game's folders, each with its level: a file includes its own folder's
// headers and those of lower levels only.
struct GameDir {
  const char* name;
  int level;
};
const GameDir kGameDirs[] = {{"main", 3}, {"screens", 2}, {"game", 2}, {"shared", 1}};

// The headers of the C++20 standard library, the C library's among them.
const std::set<std::string, std::less<>> kStandardHeaders{
    "algorithm", "any", "array", "atomic", "barrier", "bit", "bitset", "charconv", "chrono",
    "codecvt", "compare", "complex", "concepts", "condition_variable", "coroutine", "deque",
    "exception", "execution", "filesystem", "format", "forward_list", "fstream", "functional",
    "future", "initializer_list", "iomanip", "ios", "iosfwd", "iostream", "istream", "iterator",
    "latch", "limits", "list", "locale", "map", "memory", "memory_resource", "mutex", "new",
    "numbers", "numeric", "optional", "ostream", "queue", "random", "ranges", "ratio", "regex",
    "scoped_allocator", "semaphore", "set", "shared_mutex", "source_location", "span", "sstream",
    "stack", "stdexcept", "stop_token", "streambuf", "string", "string_view", "syncstream",
    "system_error", "thread", "tuple", "type_traits", "typeindex", "typeinfo", "unordered_map",
    "unordered_set", "utility", "valarray", "variant", "vector", "version",
    // The C library, as <cname> and as <name.h>.
    "cassert", "cctype", "cerrno", "cfenv", "cfloat", "cinttypes", "climits", "clocale", "cmath",
    "csetjmp", "csignal", "cstdarg", "cstddef", "cstdint", "cstdio", "cstdlib", "cstring", "ctime",
    "cuchar", "cwchar", "cwctype", "assert.h", "ctype.h", "errno.h", "fenv.h", "float.h",
    "inttypes.h", "limits.h", "locale.h", "math.h", "setjmp.h", "signal.h", "stdarg.h", "stddef.h",
    "stdint.h", "stdio.h", "stdlib.h", "string.h", "time.h", "uchar.h", "wchar.h", "wctype.h"};

// The game's folder that holds the file; null for a file outside them.
const GameDir* GameDirOf(const fs::path& path) {
  const fs::path relative = path.lexically_relative(kSourceDir);
  const auto found =
      std::find_if(std::begin(kGameDirs), std::end(kGameDirs),
                   [&](const GameDir& dir) { return *relative.begin() == dir.name; });
  return found == std::end(kGameDirs) ? nullptr : &*found;
}

// Where the compiler finds a quoted include: beside the including file
// first, then under src/, the include directory. Empty when it is in
// neither.
fs::path Resolve(const fs::path& includer, const std::string& name) {
  for (const fs::path& base : {includer.parent_path(), kSourceDir}) {
    const fs::path candidate = base / name;
    if (fs::is_regular_file(candidate)) {
      return fs::weakly_canonical(candidate);
    }
  }
  return {};
}

std::string_view TrimmedLeft(std::string_view text) {
  const std::size_t start = text.find_first_not_of(" \t");
  return start == std::string_view::npos ? std::string_view{} : text.substr(start);
}

// What follows "#include" on the line, its comment and spaces left out;
// nothing when the line is no include directive.
std::optional<std::string_view> IncludeTarget(std::string_view line) {
  constexpr std::string_view kDirective = "include";
  line = TrimmedLeft(line);
  if (!line.starts_with('#')) {
    return std::nullopt;
  }
  line = TrimmedLeft(line.substr(1));
  if (!line.starts_with(kDirective)) {
    return std::nullopt;
  }
  line = TrimmedLeft(line.substr(kDirective.size()));
  line = line.substr(0, line.find("//"));
  return line.substr(0, line.find_last_not_of(" \t") + 1);
}

// An include line's header: its name, and whether it is given in angle
// brackets; or what is wrong with the line.
struct Header {
  std::string name;
  bool angled = false;
  std::string shown;  // as the line gives it
};
std::variant<Header, std::string> HeaderOf(std::string_view line) {
  const std::optional<std::string_view> target = IncludeTarget(line);
  if (!target) {
    return "not an include line";
  }
  const std::string shown(*target);
  const bool angled = target->size() > 2 && target->front() == '<' && target->back() == '>';
  const bool quoted = target->size() > 2 && target->front() == '"' && target->back() == '"';
  if (!angled && !quoted) {
    return shown + " is not a header name";
  }
  return Header{std::string(target->substr(1, target->size() - 2)), angled, shown};
}

bool IsTheKitHeader(const fs::path& found) {
  return found == fs::weakly_canonical(kSourceDir / "platform/game_kit.h");
}

// What is wrong with one include line of a file of the game, or nothing.
std::string Judge(const fs::path& file, std::string_view line) {
  const auto header = HeaderOf(line);
  if (const auto* wrong = std::get_if<std::string>(&header)) {
    return *wrong;
  }
  const auto& [name, angled, shown] = std::get<Header>(header);
  if (angled) {
    return kStandardHeaders.contains(name) ? "" : shown + " is not the standard library";
  }
  const fs::path found = Resolve(file, name);
  if (found.empty()) {
    return shown + " is found neither beside the file nor under src/";
  }
  if (IsTheKitHeader(found)) {
    return {};
  }
  const GameDir* from = GameDirOf(file);
  const GameDir* to = GameDirOf(found);
  if (to == nullptr) {
    return shown + " is neither the kit header nor the game's own";
  }
  if (from != nullptr && to != from && to->level >= from->level) {
    return shown + " runs from " + from->name + " up or sideways to " + to->name;
  }
  return {};
}

// The kit's parts, by folder under src/platform: the core's face and the
// parts beneath it, and the hosts.
const fs::path kKitDir = kSourceDir / "platform";
const std::set<std::string, std::less<>> kCoreParts{"core", "core/draw", "core/input", "core/pace"};
const std::set<std::string, std::less<>> kHosts{"sdl", "web", "win32"};
// The core's headers a host may include: host.h, what it includes, what
// the core offers hosts (for_hosts.h, host_session.h) and entry points
// (driver.h, translation.h, replay.h), a host's input (the scan codes, the pads) and
// its clock's arithmetic.
const std::set<std::string, std::less<>> kOfferedToHosts{
    "core/host.h",        "core/host_session.h",   "core/for_hosts.h",       "core/driver.h",
    "core/translation.h", "core/draw/picture.h",   "core/draw/damage.h",     "core/draw/drawing.h",
    "core/frame_texts.h", "core/input/keyboard.h", "core/input/key_table.h", "core/input/pad.h",
    "core/input/stick.h", "core/pace/ticks.h",     "core/replay.h"};

// The file's folder under src/platform ("core/draw", "sdl"), or empty.
std::string KitPartOf(const fs::path& path) {
  const fs::path relative = path.lexically_relative(fs::weakly_canonical(kKitDir));
  if (relative.empty() || *relative.begin() == "..") {
    return {};
  }
  return relative.parent_path().generic_string();
}

// What is wrong with one include line of a file of the kit, or nothing.
std::string JudgeKit(const fs::path& file, std::string_view line) {
  const auto header = HeaderOf(line);
  if (const auto* wrong = std::get_if<std::string>(&header)) {
    return *wrong;
  }
  const auto& [name, angled, shown] = std::get<Header>(header);
  const std::string from = KitPartOf(file);
  const bool fromCore = kCoreParts.contains(from);
  if (angled) {
    return !fromCore || kStandardHeaders.contains(name)
               ? ""
               : shown + ": the core includes no platform library";
  }
  const fs::path found = Resolve(file, name);
  if (found.empty()) {
    return shown + " is found neither beside the file nor under src/";
  }
  if (IsTheKitHeader(found)) {
    return {};
  }
  const std::string to = KitPartOf(found);
  const std::string header_in_kit =
      found.lexically_relative(fs::weakly_canonical(kKitDir)).generic_string();
  if (to.empty()) {
    return shown + " is not the kit's";
  }
  if (fromCore) {
    if (kHosts.contains(to)) {
      return shown + ": the core includes no host";
    }
    if (from != "core" && to != from) {
      return shown + " runs from " + from + " up or sideways to " + to;
    }
    return {};
  }
  if (kHosts.contains(to)) {
    return to == from ? "" : shown + ": the " + from + " host includes the " + to + " host";
  }
  return kOfferedToHosts.contains(header_in_kit)
             ? ""
             : shown + " is not one of the headers the core offers a host";
}

// Every include of the files under the folders that breaks the judge's
// rule, as "file:line: why", and the number of includes looked at.
std::vector<std::string> Violations(const std::vector<fs::path>& dirs,
                                    std::string (*judge)(const fs::path&, std::string_view),
                                    int* includes) {
  std::vector<std::string> found;
  for (const fs::path& dir : dirs) {
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
      const fs::path& path = entry.path();
      if (!entry.is_regular_file() || (path.extension() != ".h" && path.extension() != ".cpp")) {
        continue;
      }
      std::ifstream source(path);
      std::string line;
      for (int number = 1; std::getline(source, line); ++number) {
        if (!IncludeTarget(line)) {
          continue;
        }
        *includes += 1;
        const std::string wrong = judge(fs::weakly_canonical(path), line);
        if (!wrong.empty()) {
          found.push_back(path.lexically_relative(kSourceDir).string() + ":" +
                          std::to_string(number) + ": " + wrong);
        }
      }
    }
  }
  return found;
}

// An include line of a file, and whether the rules allow it.
struct Case {
  const fs::path& file;
  const char* line;
  bool allowed;
};

void ExpectJudged(std::string (*judge)(const fs::path&, std::string_view),
                  std::span<const Case> cases) {
  for (const Case& c : cases) {
    EXPECT_EQ(judge(c.file, c.line).empty(), c.allowed)
        << c.file.filename() << ": " << c.line << ": " << judge(c.file, c.line);
  }
}

TEST(IncludeRules, TheGamesCodeIncludesOnlyTheKitHeaderItsOwnAndTheStandardLibrary) {
  std::vector<fs::path> dirs;
  for (const GameDir& dir : kGameDirs) {
    dirs.push_back(kSourceDir / dir.name);
  }
  int includes = 0;
  EXPECT_EQ(Violations(dirs, Judge, &includes), std::vector<std::string>{});
  EXPECT_GT(includes, 20) << "the scan of " << kSourceDir << " found too few includes to judge";
}

TEST(IncludeRules, TheCoreIncludesNoHostAndAHostOnlyWhatTheCoreOffersIt) {
  int includes = 0;
  EXPECT_EQ(Violations({kKitDir}, JudgeKit, &includes), std::vector<std::string>{});
  EXPECT_GT(includes, 100) << "the scan of " << kKitDir << " found too few includes to judge";
}

TEST(IncludeRules, JudgeTellsTheDoorFromEveryOtherWay) {
  const fs::path frame = fs::weakly_canonical(kSourceDir / "game/frame.cpp");
  const fs::path menu = fs::weakly_canonical(kSourceDir / "screens/menu.cpp");
  const fs::path shared = fs::weakly_canonical(kSourceDir / "shared/rgb.h");
  const fs::path loop = fs::weakly_canonical(kSourceDir / "main/loop.cpp");
  const Case cases[] = {
      {frame, "#include \"platform/game_kit.h\"", true},
      {frame, "#include \"game/state.h\"", true},
      {frame, "#include \"frame.h\"", true},  // beside the including file
      {frame, "#include \"shared/rgb.h\"", true},
      {frame, "#include <vector>", true},
      {frame, "  #  include <cstdint>  // fixed widths", true},
      {frame, "#include <SDL.h>", false},
      {frame, "#include <SDL2/SDL.h>", false},
      {frame, "#include \"platform/sdl/host_state.h\"", false},
      {frame, "#include \"platform/core/draw/picture.h\"", false},
      {frame, "#include \"../platform/sdl/host_state.h\"", false},
      {frame, "#include \"key_script.h\"", false},  // a tool's, not under src/
      {frame, "#include <game/state.h>", false},
      {frame, "#include KIT_HEADER", false},
      // Downwards only.
      {loop, "#include \"screens/menu.h\"", true},
      {loop, "#include \"game/state.h\"", true},
      {menu, "#include \"shared/loop_state.h\"", true},
      {shared, "#include \"platform/game_kit.h\"", true},
      {frame, "#include \"screens/menu.h\"", false},  // sideways
      {menu, "#include \"game/state.h\"", false},
      {shared, "#include \"game/state.h\"", false},  // upwards
      {frame, "#include \"main/loop.cpp\"", false},
  };
  ExpectJudged(Judge, cases);
}

TEST(IncludeRules, JudgeKitKeepsTheCoreBeneathItsFaceAndTheHostsApart) {
  const auto in = [](const char* path) { return fs::weakly_canonical(kKitDir / path); };
  const fs::path frame = in("core/frame.cpp");
  const fs::path drawing = in("core/draw/drawing.cpp");
  const fs::path pad = in("core/input/pad.cpp");
  const fs::path sdlShow = in("sdl/show.cpp");
  const fs::path webClock = in("web/clock.cpp");
  const Case cases[] = {
      // The face includes the parts beneath it; they include their own.
      {frame, "#include \"platform/core/draw/drawing.h\"", true},
      {frame, "#include \"platform/core/host.h\"", true},
      {drawing, "#include \"platform/core/draw/glyph_atlas.h\"", true},
      {drawing, "#include \"glyph_atlas.h\"", true},  // beside the including file
      {pad, "#include \"platform/game_kit.h\"", true},
      {drawing, "#include \"platform/core/host.h\"", false},      // up to the face
      {pad, "#include \"platform/core/draw/picture.h\"", false},  // sideways
      // No host, and no platform library, in the core.
      {frame, "#include \"platform/sdl/host_state.h\"", false},
      {drawing, "#include \"../../web/browser.h\"", false},
      {frame, "#include <SDL.h>", false},
      {frame, "#include <vector>", true},
      // A host: its own, the platform's, and what the core offers it.
      {sdlShow, "#include \"platform/sdl/host_state.h\"", true},
      {sdlShow, "#include <SDL.h>", true},
      {sdlShow, "#include \"platform/core/host.h\"", true},
      {sdlShow, "#include \"platform/core/draw/damage.h\"", true},
      {webClock, "#include \"platform/core/state.h\"", false},
      {webClock, "#include \"platform/core/pace/frame_pacer.h\"", false},
      {sdlShow, "#include \"platform/core/draw/drawing.h\"", true},  // the frame Show is handed
      {sdlShow, "#include \"platform/core/draw/glyph_atlas.h\"", false},
      {sdlShow, "#include \"platform/win32/host_state.h\"", false},
      {webClock, "#include \"platform/sdl/xlib.h\"", false},
      {sdlShow, "#include \"screens/menu.h\"", false},  // the game's, not the kit's
  };
  ExpectJudged(JudgeKit, cases);
}

}  // namespace
