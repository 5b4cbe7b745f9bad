// The game's texts in every language: the glyph atlas built into every kit
// holds each character they draw at each size of the game's list; every text
// written in Japanese has a translation in every language, and every
// translation is drawn; a translation keeps its text's place, size and
// colour, stays in the window and runs into no other text; po/minigame.pot
// lists the texts to translate.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <sstream>

#include "game/frame.h"
#include "platform/core/draw/glyph_atlas.h"
#include "platform/core/draw/utf8.h"
#include "platform/core/translation.h"
#include "screens/tutorial.h"
#include "shared/font_sizes.h"
#include "support.h"

namespace {

const std::string kPotPath = std::string(PO_DIR) + "/minigame.pot";

// One look of a screen and what it drew: its font sizes and texts in order.
struct Look {
  std::string screen;  // as the .pot names it
  std::vector<recording::Call> calls;
};

// Draws every screen in each of its looks in the language (null: the game's
// own): both menu cursors, the page, and a game frame per kind with its
// catch, its popup and game over.
std::vector<Look> DrawEveryScreen(const kit::Translation* language) {
  std::vector<Look> looks;
  const auto look = [&](const std::string& screen, const std::function<void()>& draw) {
    recording::Reset();
    recording::ScriptFor().language = language;
    draw();
    looks.push_back(
        {screen, recording::CallsOf({"SetFontSize", "DrawString", "DrawFormatString"})});
  };
  support::ResetProgram();
  look("The title menu", [] { MenuDraw(); });
  look("The title menu", [] {
    cursor = 1;
    MenuDraw();
  });
  look("The tutorial page", [] { TutorialDraw(); });
  for (int kind = 0; kind < kShapeKindCount; ++kind) {
    look("The game", [kind] {
      game = GameState{};
      game.currentKind = static_cast<ShapeKind>(kind);
      game.shapes[kind] = {game.playerX, 475};
      game.timeLeft = 1;  // a catch, then game over in the same frame
      GameFrame();
    });
  }
  support::ResetProgram();
  return looks;
}

bool IsText(const recording::Call& call) {
  return call.op != "SetFontSize";
}

// What the game asked to draw: DrawString's text, DrawFormatString's format.
std::string AskedFor(const recording::Call& call) {
  return call.op == "DrawFormatString" ? call.format : call.text;
}

// The rectangle of a text's ink, right and bottom exclusive, as the kit
// lays it out; nothing for a text without ink.
struct Box {
  int left, top, right, bottom;
  bool Overlaps(const Box& o) const {
    return left < o.right && o.left < right && top < o.bottom && o.top < bottom;
  }
  bool InsideTheWindow() const {
    return left >= 0 && top >= 0 && right <= kScreenWidthPx && bottom <= kScreenHeightPx;
  }
};
std::optional<Box> InkOf(int sizePx, int x, int y, std::string_view text) {
  std::optional<Box> box;
  for (int pen = x; !text.empty();) {
    const kit::AtlasGlyph* glyph = kit::FindGlyph(sizePx, kit::PopCodePoint(text));
    if (glyph == nullptr) {
      continue;
    }
    if (glyph->width > 0) {
      const Box ink{pen + glyph->offsetX, y + glyph->offsetY, pen + glyph->offsetX + glyph->width,
                    y + glyph->offsetY + glyph->height};
      box = box ? Box{std::min(box->left, ink.left), std::min(box->top, ink.top),
                      std::max(box->right, ink.right), std::max(box->bottom, ink.bottom)}
                : ink;
    }
    pen += glyph->advance;
  }
  return box;
}

// Calls draw with each text of a look, in order, and the size set before it.
void ForEachText(const Look& look,
                 const std::function<void(const recording::Call& text, int sizePx)>& draw) {
  int sizePx = 0;
  for (const recording::Call& call : look.calls) {
    if (IsText(call)) {
      draw(call, sizePx);
    } else {
      sizePx = call.args.at(0);
    }
  }
}

// The ink of each text of a look, in order.
std::vector<std::optional<Box>> InkOfTexts(const Look& look) {
  std::vector<std::optional<Box>> boxes;
  ForEachText(look, [&](const recording::Call& call, int sizePx) {
    boxes.push_back(InkOf(sizePx, call.args.at(0), call.args.at(1), call.text));
  });
  return boxes;
}

std::vector<const kit::Translation*> EveryLanguage() {
  std::vector<const kit::Translation*> languages{nullptr};
  for (const kit::Translation& translation : kit::Translations()) {
    languages.push_back(&translation);
  }
  return languages;
}

std::string NameOf(const kit::Translation* language) {
  return std::string(language == nullptr ? kit::kGameLanguage : language->code);
}

TEST(Languages, ATagAsksForItsLanguageWhateverItsCaseAndRegion) {
  struct Case {
    const char* tag;
    const char* code;  // empty: none the program has
  };
  const std::vector<Case> cases{
      {"en", "en"},    {"EN", "en"},      {"En", "en"},    {"en-US", "en"}, {"en_GB", "en"},
      {"EN-gb", "en"}, {"en-Latn", "en"}, {"ja", "ja"},    {"ja-JP", "ja"}, {"JA_jp", "ja"},
      {"", ""},        {"e", ""},         {"english", ""}, {"fr", ""},      {"fr-CA", ""},
      {"-en", ""},     {"enx", ""},       {"en US", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(kit::LanguageOfTag(c.tag), c.code) << '"' << c.tag << '"';
  }
}

// The desktop's language comes from the locale's variables as gettext
// reads them; a locale of C (or none) is the game's own whatever LANGUAGE
// says.
TEST(Languages, TheLocaleAsksForItsLanguageAsGettextReadsIt) {
  struct Case {
    std::map<std::string, std::string> env;
    const char* code;  // empty: the game's own, as none the program has
  };
  const std::vector<Case> cases{
      {{}, ""},
      {{{"LANG", "en_US.UTF-8"}}, "en"},
      {{{"LANG", "ja_JP.UTF-8"}}, "ja"},
      {{{"LANG", "en_GB.UTF-8@euro"}}, "en"},
      {{{"LANG", "en@quot"}}, "en"},
      {{{"LANG", "fr_FR.UTF-8"}}, ""},
      {{{"LANG", "C"}}, ""},
      {{{"LANG", "POSIX"}}, ""},
      {{{"LANG", "C.UTF-8"}}, ""},
      {{{"LANG", ""}}, ""},
      {{{"LANGUAGE", "fr:en"}, {"LANG", "fr_FR.UTF-8"}}, "en"},
      {{{"LANGUAGE", "fr:ja:en"}, {"LANG", "en_US.UTF-8"}}, "ja"},
      {{{"LANGUAGE", "fr"}, {"LANG", "en_US.UTF-8"}}, "en"},
      {{{"LANGUAGE", "en"}, {"LC_ALL", "C"}, {"LANG", "ja_JP.UTF-8"}}, ""},
      {{{"LANGUAGE", "en"}}, ""},  // no locale: C
      {{{"LANGUAGE", ""}, {"LANG", "en_US.UTF-8"}}, "en"},
      {{{"LANGUAGE", "::en_GB:"}, {"LANG", "ja_JP.UTF-8"}}, "en"},
      {{{"LC_MESSAGES", "en_US.UTF-8"}, {"LANG", "ja_JP.UTF-8"}}, "en"},
      {{{"LC_MESSAGES", "ja_JP.UTF-8"}, {"LANG", "en_US.UTF-8"}}, "ja"},
      {{{"LC_ALL", "en_US.UTF-8"}, {"LC_MESSAGES", "ja_JP.UTF-8"}}, "en"},
      {{{"LC_ALL", ""}, {"LC_MESSAGES", ""}, {"LANG", "en_US.UTF-8"}}, "en"},
  };
  static const std::map<std::string, std::string>* env = nullptr;
  for (const Case& c : cases) {
    env = &c.env;
    const std::string_view code = kit::LanguageOfLocale([](const char* name) -> const char* {
      const auto found = env->find(name);
      return found == env->end() ? nullptr : found->second.c_str();
    });
    std::string shown;
    for (const auto& [name, value] : c.env) {
      shown += name + "=" + value + " ";
    }
    EXPECT_EQ(code, c.code) << shown;
  }
}

// Translated looks a text up by halving its table, which holds only where
// the translations tool wrote it sorted, one entry a text.
TEST(Languages, EveryTableIsSortedByItsOriginalsEachOnce) {
  for (const kit::Translation& translation : kit::Translations()) {
    const auto& texts = translation.texts;
    EXPECT_TRUE(std::adjacent_find(texts.begin(), texts.end(),
                                   [](const kit::TranslatedText& a, const kit::TranslatedText& b) {
                                     return a.original >= b.original;
                                   }) == texts.end())
        << translation.code;
  }
}

TEST(Texts, TheAtlasHasEveryCharacterTheScreensDrawInEveryLanguageAtItsSize) {
  int texts = 0;
  for (const kit::Translation* language : EveryLanguage()) {
    SCOPED_TRACE(NameOf(language));
    for (const Look& look : DrawEveryScreen(language)) {
      ForEachText(look, [&](const recording::Call& call, int sizePx) {
        ++texts;
        for (std::string_view rest = call.text; !rest.empty();) {
          const char32_t c = kit::PopCodePoint(rest);
          EXPECT_NE(kit::FindGlyph(sizePx, c), nullptr)
              << "U+" << std::hex << static_cast<unsigned>(c) << std::dec << " at " << sizePx
              << " px in " << call.text;
        }
      });
    }
  }
  EXPECT_GT(texts, 60);
}

TEST(Texts, TheSizeListHasEverySizeTheScreensDrawAtAndNoOther) {
  std::set<int> drawn;
  for (const Look& look : DrawEveryScreen(nullptr)) {
    for (const recording::Call& call : look.calls) {
      if (!IsText(call)) {
        drawn.insert(call.args.at(0));
      }
    }
  }
  const std::set<int> listed(kGameFontSizesPx.begin(), kGameFontSizesPx.end());
  std::vector<int> unprepared;
  std::vector<int> unused;
  std::ranges::set_difference(drawn, listed, std::back_inserter(unprepared));
  std::ranges::set_difference(listed, drawn, std::back_inserter(unused));
  EXPECT_EQ(unprepared, std::vector<int>{}) << "sizes drawn at that the kit does not prepare";
  // A size nobody draws at costs every start its glyphs.
  EXPECT_EQ(unused, std::vector<int>{}) << "sizes the kit prepares that nothing draws at";
}

// A text left in Japanese is one its language has no entry for; an entry
// for a text no screen draws is a translation nobody sees, or one that lost
// its text when the game's changed.
TEST(Texts, EveryLanguageTranslatesEveryJapaneseTextAndNothingElse) {
  std::set<std::string> asked;
  for (const Look& look : DrawEveryScreen(nullptr)) {
    for (const recording::Call& call : look.calls) {
      if (IsText(call)) {
        asked.insert(AskedFor(call));
      }
    }
  }
  ASSERT_FALSE(kit::Translations().empty()) << "no translation was built from po/";
  for (const kit::Translation& language : kit::Translations()) {
    SCOPED_TRACE(std::string(language.code));
    for (const Look& look : DrawEveryScreen(&language)) {
      for (const recording::Call& call : look.calls) {
        if (IsText(call)) {
          EXPECT_FALSE(kit::NeedsTranslation(call.text))
              << look.screen << " draws \"" << AskedFor(call) << "\", which po/" << language.code
              << ".po does not translate, as \"" << call.text << "\"";
        }
      }
    }
    for (const kit::TranslatedText& text : language.texts) {
      EXPECT_EQ(asked.count(std::string(text.original)), 1u)
          << "po/" << language.code << ".po translates \"" << text.original
          << "\", which no screen draws";
      EXPECT_TRUE(kit::NeedsTranslation(text.original))
          << "po/" << language.code << ".po translates \"" << text.original
          << "\", which is drawn as it stands in every language";
    }
  }
}

// Only the words change: every call is the game's own but for its text; the
// text's ink stays in the window where the game's own does, and overlaps
// only the texts the game's own overlaps (the black score over the white
// one, the border marks beside the time).
TEST(Texts, ATranslationKeepsPlaceSizeAndColourStaysInTheWindowAndRunsIntoNoOtherText) {
  const std::vector<Look> own = DrawEveryScreen(nullptr);
  for (const kit::Translation& language : kit::Translations()) {
    SCOPED_TRACE(std::string(language.code));
    const std::vector<Look> translated = DrawEveryScreen(&language);
    ASSERT_EQ(translated.size(), own.size());
    for (std::size_t l = 0; l < own.size(); ++l) {
      ASSERT_EQ(translated[l].calls.size(), own[l].calls.size()) << own[l].screen;
      for (std::size_t c = 0; c < own[l].calls.size(); ++c) {
        recording::Call asIfOwn = translated[l].calls[c];
        asIfOwn.text = own[l].calls[c].text;
        EXPECT_EQ(asIfOwn, own[l].calls[c]);
      }
      const auto ownInk = InkOfTexts(own[l]);
      const auto ink = InkOfTexts(translated[l]);
      std::vector<std::string> texts;
      for (const recording::Call& call : translated[l].calls) {
        if (IsText(call)) {
          texts.push_back(call.text);
        }
      }
      for (std::size_t i = 0; i < ink.size(); ++i) {
        if (!ink[i] || !ownInk[i]) {
          EXPECT_EQ(ink[i].has_value(), ownInk[i].has_value()) << texts[i];
          continue;
        }
        EXPECT_TRUE(!ownInk[i]->InsideTheWindow() || ink[i]->InsideTheWindow())
            << own[l].screen << ": \"" << texts[i] << "\" leaves the window, its ink from ("
            << ink[i]->left << ", " << ink[i]->top << ") to (" << ink[i]->right << ", "
            << ink[i]->bottom << ")";
        for (std::size_t j = 0; j < ink.size(); ++j) {
          if (j != i && ink[j] && ownInk[j] && ink[i]->Overlaps(*ink[j])) {
            EXPECT_TRUE(ownInk[i]->Overlaps(*ownInk[j]))
                << own[l].screen << ": \"" << texts[i] << "\" runs into \"" << texts[j] << "\"";
          }
        }
      }
    }
  }
}

// A PO string: the text in double quotes, its quotes, backslashes and line
// breaks escaped as C's.
std::string PoString(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (c == '\n') {
      out += "\\n";
    } else {
      out += c;
    }
  }
  return out + "\"";
}

// The template every translation starts from: each text written in
// Japanese, once, in the order the screens draw them, with where and how
// large it is drawn.
std::string PotText() {
  std::ostringstream pot;
  pot << "# The texts of minigame to translate: every text the game draws that is\n"
         "# written in Japanese, the game's own language, with where it is drawn and\n"
         "# how large. A text of Latin letters, digits and symbols only is drawn as\n"
         "# it stands in every language and is not listed. Written by\n"
         "#   MINIGAME_UPDATE_POT=1 game_tests --gtest_filter='Texts.*'\n"
         "# after a change to the game's texts (docs/translating.md).\n"
         "msgid \"\"\n"
         "msgstr \"\"\n"
         "\"Project-Id-Version: minigame\\n\"\n"
         "\"Report-Msgid-Bugs-To: minigame@localhost\\n\"\n"
         "\"Language: \\n\"\n"
         "\"MIME-Version: 1.0\\n\"\n"
         "\"Content-Type: text/plain; charset=UTF-8\\n\"\n"
         "\"Content-Transfer-Encoding: 8bit\\n\"\n";
  std::set<std::string> listed;
  for (const Look& look : DrawEveryScreen(nullptr)) {
    ForEachText(look, [&](const recording::Call& call, int sizePx) {
      const std::string text = AskedFor(call);
      if (!kit::NeedsTranslation(text) || !listed.insert(text).second) {
        return;
      }
      pot << "\n#. " << look.screen << ": " << sizePx << " px at (" << call.args.at(0) << ", "
          << call.args.at(1) << ").\n";
      if (call.op == "DrawFormatString") {
        pot << "#, c-format\n";
      }
      pot << "msgid " << PoString(text) << "\nmsgstr \"\"\n";
    });
  }
  return pot.str();
}

TEST(Texts, TheTemplateListsEveryTextToTranslate) {
  const std::string wanted = PotText();
  const char* update = std::getenv("MINIGAME_UPDATE_POT");
  if (update != nullptr && *update != '\0' && std::string(update) != "0") {
    std::ofstream file(kPotPath, std::ios::binary);
    file << wanted;
    ASSERT_FALSE(file.flush().fail()) << "cannot write " << kPotPath;
    std::cout << "wrote " << kPotPath << "\n";
    return;
  }
  std::ifstream file(kPotPath, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  EXPECT_EQ(text.str(), wanted) << kPotPath
                                << " is not the game's texts: write it again as its opening "
                                   "comment says, and bring the translations up to date";
}

}  // namespace
