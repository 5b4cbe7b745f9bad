// The program's command line, the kit's start in full screen that
// --fullscreen asks for, and the language --language chooses.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "kit_fixture.h"
#include "platform/core/replay.h"

namespace {

struct Ended {
  int status = -1;
  std::string out;
  std::string err;
};

std::string ReadAll(int fd) {
  std::string text;
  char buffer[4096];
  for (ssize_t got; (got = read(fd, buffer, sizeof buffer)) > 0;) {
    text.append(buffer, static_cast<std::size_t>(got));
  }
  return text;
}

// Runs the game with the given arguments and no display, so that a game
// that went on to start would end with status 1 instead.
Ended RunGame(const std::vector<std::string>& arguments) {
  int out[2];
  int err[2];
  if (pipe(out) != 0 || pipe(err) != 0) {
    return {};
  }
  const pid_t child = fork();
  if (child == 0) {
    dup2(out[1], STDOUT_FILENO);
    dup2(err[1], STDERR_FILENO);
    for (int fd : {out[0], out[1], err[0], err[1]}) {
      close(fd);
    }
    for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}) {
      unsetenv(variable);
    }
    std::vector<char*> argv{const_cast<char*>(MINIGAME_BINARY)};
    for (const std::string& argument : arguments) {
      argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(out[1]);
  close(err[1]);
  Ended run;
  run.out = ReadAll(out[0]);  // small enough for both pipes to hold
  run.err = ReadAll(err[0]);
  close(out[0]);
  close(err[0]);
  int status = 0;
  waitpid(child, &status, 0);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return run;
}

constexpr const char* kOptions[] = {"--fullscreen", "--language", "--speed",  "--record",
                                    "--replay",     "--help",     "--version"};

TEST(OptionsTest, HelpListsEveryOptionAndVersionSaysTheVersion) {
  const Ended help = RunGame({"--help"});
  EXPECT_EQ(help.status, 0) << help.err;
  EXPECT_EQ(help.out.rfind("Usage: minigame [OPTION]...\n", 0), 0u) << help.out;
  EXPECT_EQ(help.err, "");
  for (const char* option : kOptions) {
    EXPECT_NE(help.out.find(std::string("  ") + option), std::string::npos) << option;
  }
  // Every language the program was built with, the default named.
  EXPECT_NE(
      help.out.find("--language=LANG    draw the game's texts in LANG: ja (the default) or en\n"),
      std::string::npos)
      << help.out;

  const Ended version = RunGame({"--version"});
  EXPECT_EQ(version.status, 0) << version.err;
  EXPECT_EQ(version.out, "minigame " MINIGAME_VERSION "\n");
  EXPECT_EQ(version.err, "");
  // GNU's abbreviations of long options.
  EXPECT_EQ(RunGame({"--vers"}).out, version.out);
}

// The manual page, where a player looks for them, has every option too.
TEST(OptionsTest, TheManualPageListsEveryOption) {
  std::ifstream file(MINIGAME_MANUAL_PAGE);
  std::stringstream page;
  page << file.rdbuf();
  ASSERT_FALSE(page.str().empty()) << MINIGAME_MANUAL_PAGE;
  for (const char* option : kOptions) {
    std::string roff = option;  // roff writes a hyphen as \-
    for (std::size_t at = 0; (at = roff.find('-', at)) != std::string::npos; at += 2) {
      roff.insert(at, "\\");
    }
    EXPECT_TRUE(page.str().find(".B " + roff) != std::string::npos ||
                page.str().find(".BI " + roff) != std::string::npos)
        << option;
  }
}

// A command line the game does not take, a language it was not built with
// among them: one line of usage on stderr, nothing on stdout, status 2, and
// no game.
TEST(OptionsTest, AnythingElseIsOneLineOfUsageAndStatusTwo) {
  const std::vector<std::vector<std::string>> commandLines{
      {"--bogus"},
      {"-f"},
      {"--help=yes"},
      {"extra"},
      {"--fullscreen", "extra"},
      {"--", "extra"},
      {"--", "--help"},
      {"--language=xx"},
      {"--language="},
      {"--language=english"},
      {"--language=fr-CA"},
      {"--language"},
      {"--language=ja", "--language=de"},
      {"--speed=49"},
      {"--speed=101"},
      {"--speed=0"},
      {"--speed=-50"},
      {"--speed=+60"},
      {"--speed=50.5"},
      {"--speed=75%"},
      {"--speed=fast"},
      {"--speed="},
      {"--speed"},
      {"--speed=99999999999999999999"},
      {"--record"},
      {"--replay"},
      {"--record=a.replay", "--replay=b.replay"},
  };
  for (const auto& arguments : commandLines) {
    std::string shown;
    for (const std::string& argument : arguments) {
      shown += argument + " ";
    }
    SCOPED_TRACE(shown);
    const Ended run = RunGame(arguments);
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err,
              "usage: minigame [--fullscreen] [--language=ja|en] [--speed=PERCENT] "
              "[--record=FILE] [--replay=FILE] [--help] [--version]\n");
  }
}

// A replay that is not one, or a recording that would overwrite a file,
// is one line naming what is wrong, status 2, and no game: nothing played,
// nothing written.
TEST(OptionsTest, ABadReplayOrAnExistingRecordingIsOneLineAndStatusTwo) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("options_test_" + std::to_string(getpid()));
  std::filesystem::create_directory(dir);
  const auto write = [&](const std::string& name, const std::string& text) {
    std::ofstream(dir / name, std::ios::binary) << text;
    return (dir / name).string();
  };
  const std::string backwards =
      write("backwards", "minigame replay 1\nseed 1\nlanguage ja\n5 Up\n3\n");
  const std::string unheaded = write("unheaded", "0 Enter\n");
  const std::string large = write("large", std::string(kit::kMostReplayBytes + 1, '#'));
  const std::string recorded = write("recorded", "kept\n");
  struct Case {
    std::string option;
    std::string said;
  };
  const std::vector<Case> cases{
      {"--replay=" + backwards, "minigame: " + backwards + ": line 5: frames go backwards\n"},
      {"--replay=" + unheaded,
       "minigame: " + unheaded + ": line 1: a replay begins \"minigame replay 1\"\n"},
      {"--replay=" + large, "minigame: " + large + ": larger than 1024 KiB\n"},
      {"--replay=" + (dir / "missing").string(),
       "minigame: cannot read " + (dir / "missing").string() + "\n"},
      {"--record=" + recorded, "minigame: cannot record into " + recorded +
                                   ": it exists already; a recording never overwrites a file\n"},
      {"--record=" + (dir / "no" / "such").string(), "minigame: cannot record into " +
                                                         (dir / "no" / "such").string() +
                                                         " (No such file or directory)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.option);
    const Ended run = RunGame({c.option});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, c.said);
  }
  std::ifstream kept(recorded);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "kept\n");
  std::filesystem::remove_all(dir);
}

// A language the program was built with is taken, in any of getopt's
// spellings and as any tag that asks for it, and so is a speed it plays
// at, and the game goes on to start: here, without a display, to fail for
// want of one, after it took the user's lock.
TEST(OptionsTest, AKnownLanguageOrSpeedIsTakenAndTheGameStartsWithTheUsersLock) {
  for (const auto& arguments :
       std::vector<std::vector<std::string>>{{"--language=en"},
                                             {"--language", "ja"},
                                             {"--lang=en"},
                                             {"--fullscreen", "--language=en"},
                                             {"--language=EN"},
                                             {"--language", "en_US"},
                                             {"--language=ja-JP"},
                                             {"--speed=50"},
                                             {"--speed", "100"},
                                             {"--spe=75", "--language=en"}}) {
    SCOPED_TRACE(arguments.back());
    const Ended run = RunGame(arguments);
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_NE(run.err.find("minigame: cannot open the display"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("usage"), std::string::npos) << run.err;
  }
}

// The language holds from the next text drawn: a text and a format of the
// game's drawn in English are what the English texts draw, until Japanese
// is chosen again; a code the program has no table for changes nothing.
TEST_F(KitTest, TheChosenLanguageDrawsTheGamesTextsTranslated) {
  struct Restore {
    ~Restore() { kit::SetLanguage("ja"); }
  } restore;
  Start();
  ASSERT_EQ(SetFontSize(18), 0);
  const auto drawn = [this](auto draw) {
    ClearDrawScreen();
    draw();
    return Pixels();
  };
  const auto game = [] {
    DrawString(380, 300, "ゲーム", GetColor(255, 0, 0));
    DrawFormatString(0, 0, GetColor(255, 255, 255), "スコア:%d", -30);
  };
  const auto english = drawn([] {
    DrawString(380, 300, "Play", GetColor(255, 0, 0));
    DrawString(0, 0, "Score: -30", GetColor(255, 255, 255));
  });
  const auto japanese = drawn([] {
    DrawString(380, 300, "ゲーム", GetColor(255, 0, 0));
    DrawString(0, 0, "スコア:-30", GetColor(255, 255, 255));
  });
  ASSERT_NE(english, japanese);
  EXPECT_EQ(drawn(game), japanese);
  ASSERT_TRUE(kit::SetLanguage("en"));
  EXPECT_EQ(drawn(game), english);
  for (const char* unknown : {"xx", "", "english", "fr-CA"}) {
    EXPECT_FALSE(kit::SetLanguage(unknown)) << unknown;
  }
  EXPECT_EQ(drawn(game), english);
  ASSERT_TRUE(kit::SetLanguage("JA"));
  EXPECT_EQ(drawn(game), japanese);
  ASSERT_TRUE(kit::SetLanguage("en_US"));
  EXPECT_EQ(drawn(game), english);
  ASSERT_TRUE(kit::SetLanguage("ja"));
  EXPECT_EQ(drawn(game), japanese);
}

bool FullScreen() {
  return (SDL_GetWindowFlags(kit::sdl::Window()) & SDL_WINDOW_FULLSCREEN) != 0;
}

// The kit's start in full screen, whatever ChangeWindowMode chose, and
// ChangeWindowMode's own; F11 then gives the window the game would have
// opened.
TEST_F(KitTest, AStartInFullScreenOpensTheWindowThereAndF11GivesThePicturesSize) {
  struct Case {
    const char* name;
    bool startInFullScreen;
    int windowed;
  };
  // What the other tests start with, whatever happens here.
  struct Restore {
    ~Restore() {
      kit::SetStartInFullScreen(false);
      ChangeWindowMode(TRUE);
    }
  } restore;
  for (const Case& c :
       {Case{"SetStartInFullScreen", true, TRUE}, Case{"ChangeWindowMode(FALSE)", false, FALSE}}) {
    SCOPED_TRACE(c.name);
    kit::SetStartInFullScreen(c.startInFullScreen);
    ASSERT_EQ(ChangeWindowMode(c.windowed), 0);
    ASSERT_EQ(DxLib_Init(), 0);
    EXPECT_TRUE(FullScreen());
    SDL_Rect desktop{};
    ASSERT_EQ(SDL_GetDisplayBounds(0, &desktop), 0);
    // The picture is shown in the window's surface, which has the screen's
    // size.
    const SDL_Surface* surface = SDL_GetWindowSurface(kit::sdl::Window());
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(surface->w, desktop.w);
    EXPECT_EQ(surface->h, desktop.h);
    int w = 0;
    int h = 0;

    ASSERT_TRUE(kit::PushKeyEvent(0x57, true));  // F11
    ASSERT_EQ(ProcessMessage(), 0);
    EXPECT_FALSE(FullScreen());
    SDL_GetWindowSize(kit::sdl::Window(), &w, &h);
    EXPECT_EQ(w, kScreenWidthPx);
    EXPECT_EQ(h, kScreenHeightPx);
    DxLib_End();
  }
}

}  // namespace
