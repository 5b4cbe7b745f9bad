// The translators' PO files as the build reads them into the game's tables
// (tools/translations.cpp): what a file gives, and every way a file that
// would draw wrongly or crash the game stops the build, with its line.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

#include "po_file.h"

namespace {

const std::string kHeader =
    "msgid \"\"\n"
    "msgstr \"\"\n"
    "\"Language: en\\n\"\n"
    "\"Content-Type: text/plain; charset=UTF-8\\n\"\n";

// One row of the table below, either accepted or refused. An accepted row gives its texts and
// leaves error off, and the empty default then selects the success branch of the loop; a refused
// row passes {} for texts, which is not looked at.
struct Case {
  // Names the row in a failure message, through SCOPED_TRACE.
  const char* what;
  std::string text;
  std::map<std::string, std::string> texts;  // what it gives, when error is empty
  std::string error{};                       // "LINE: " and the start of the reason
};

// Runs each row through both steps, Parse and then TranslationsOf. A refusal may come from either
// one; the test checks the reason and its line, not which step gave it.
TEST(PoFile, GivesTheTranslatedTextsOrRefusesWhatWouldDrawWrongly) {
  const Case cases[] = {
      {"entries, strings going on over lines, escapes, comments",
       kHeader + "\n# a translator's note\n#. where it is drawn\n#, c-format\n"
                 "msgid \"スコア:%d\"\nmsgstr \"\"\n\"Score: \"\n\"%d\"\n\n"
                 "msgid \"a \\\"b\\\"\\\\\"\nmsgstr \"c\\n\"\n",
       {{"スコア:%d", "Score: %d"}, {"a \"b\"\\", "c\n"}}},
      {"blanks around the strings after keywords and around the header's values",
       "msgid\t\"\"\nmsgstr \"Language:  en \\nContent-Type: text/plain; charset=UTF-8\\n\"  \n"
       "\nmsgid \"x\" \t\nmsgstr\t\"y\"\n",
       {{"x", "y"}}},
      {"CRLF line ends",
       "msgid \"\"\r\nmsgstr \"Language: en\\nContent-Type: text/plain; "
       "charset=UTF-8\\n\"\r\n\r\nmsgid \"x\"\r\nmsgstr \"y\"\r\n",
       {{"x", "y"}}},
      {"untranslated, fuzzy and obsolete entries are left out",
       kHeader + "\nmsgid \"a\"\nmsgstr \"\"\n\n#, fuzzy, c-format\nmsgid \"b%d\"\nmsgstr \"B%s\"\n"
                 "\n#~ msgid \"c\"\n#~ msgstr \"C\"\n\nmsgid \"d\"\nmsgstr \"D\"\n",
       {{"d", "D"}}},
      {"the same conversions with other flags and widths, and %%",
       kHeader + "\nmsgid \"%d:%02d 100%%\"\nmsgstr \"%3d:%-2d\"\n",
       {{"%d:%02d 100%%", "%3d:%-2d"}}},
      {"a conversion missing",
       kHeader + "\nmsgid \"a\"\nmsgstr \"b\"\n\nmsgid \"%d:%02d\"\nmsgstr \"%d\"\n",
       {},
       "9: the msgstr's conversions take (int), the msgid's take (int, int)"},
      {"conversions of another type",
       kHeader + "\nmsgid \"%d\"\nmsgstr \"%s\"\n",
       {},
       "6: the msgstr's conversions take (string), the msgid's take (int)"},
      {"conversions in another order",
       kHeader + "\nmsgid \"%s %d\"\nmsgstr \"%d %s\"\n",
       {},
       "6: the msgstr's conversions take (int, string)"},
      {"a width taken from the arguments",
       kHeader + "\nmsgid \"%d\"\nmsgstr \"%*d\"\n",
       {},
       "6: the msgstr's conversions take (int, int), the msgid's take (int)"},
      {"numbered arguments",
       kHeader + "\nmsgid \"%d %d\"\nmsgstr \"%2$d %1$d\"\n",
       {},
       "6: msgstr: numbered arguments (%2$) are not taken"},
      {"%n", kHeader + "\nmsgid \"%d\"\nmsgstr \"%n\"\n", {}, "6: msgstr: the conversion %n"},
      {"a lone % at the end",
       kHeader + "\nmsgid \"100\"\nmsgstr \"100%\"\n",
       {},
       "6: msgstr: the format ends in an unfinished conversion"},
      {"a text given twice",
       kHeader + "\nmsgid \"a\"\nmsgstr \"b\"\n\nmsgid \"a\"\nmsgstr \"c\"\n",
       {},
       "9: the msgid is given twice"},
      {"another language",
       "msgid \"\"\nmsgstr \"Language: de\\nContent-Type: text/plain; "
       "charset=UTF-8\\n\"\n",
       {},
       "1: the header's Language is \"de\", not the file's own \"en\""},
      {"another character set",
       "msgid \"\"\nmsgstr \"Language: en\\nContent-Type: text/plain; "
       "charset=ISO-8859-1\\n\"\n",
       {},
       "1: the header's Content-Type does not say charset=UTF-8"},
      {"no header", "msgid \"a\"\nmsgstr \"b\"\n", {}, "1: no header"},
      {"a plural form",
       kHeader + "\nmsgid \"a\"\nmsgid_plural \"as\"\nmsgstr[0] \"b\"\n",
       {},
       "7: contexts and plural forms"},
      {"a context",
       kHeader + "\nmsgctxt \"menu\"\nmsgid \"a\"\nmsgstr \"b\"\n",
       {},
       "6: contexts and plural forms"},
      {"a msgid without a msgstr",
       kHeader + "\nmsgid \"a\"\n",
       {},
       "6: the last msgid has no msgstr"},
      {"an unquoted string",
       kHeader + "\nmsgid \"a\"\nmsgstr b\n",
       {},
       "7: a string in double quotes was expected"},
      {"an unknown escape",
       kHeader + "\nmsgid \"a\"\nmsgstr \"\\q\"\n",
       {},
       "7: unknown escape \\q"},
      {"a second header", kHeader + "\nmsgid \"\"\nmsgstr \"x\"\n", {}, "6: a second header"},
      {"two msgids in a row",
       kHeader + "\nmsgid \"a\"\nmsgid \"b\"\nmsgstr \"c\"\n",
       {},
       "7: a msgid without a msgstr before it"},
      {"a msgstr without a msgid", kHeader + "\nmsgstr \"a\"\n", {}, "6: a msgstr without a msgid"},
      {"a string after a blank line",
       kHeader + "\nmsgid \"a\"\nmsgstr \"b\"\n\n\"c\"\n",
       {},
       "9: a string that goes on no msgid or msgstr"},
      {"a string after a comment",
       kHeader + "\nmsgid \"a\"\nmsgstr \"b\"\n# a note\n\"c\"\n",
       {},
       "9: a string that goes on no msgid or msgstr"},
      {"a stray line",
       kHeader + "\nmsgid \"a\"\nmsgstr \"b\"\nhello\n",
       {},
       "8: not a line of a PO file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Fresh for each row, so that a message from the row before cannot satisfy this one.
    std::string error;
    const std::optional<po::Catalog> catalog = po::Parse(c.text, &error);
    std::optional<std::map<std::string, std::string>> texts;
    // When Parse refuses the text there is no catalog to go on with: texts stays empty and error
    // is still the one Parse was given to fill.
    if (catalog) {
      texts = po::TranslationsOf(*catalog, "en", &error);
    }
    if (c.error.empty()) {
      // Fatal, because the next line dereferences texts. It ends the whole test, so the rows after
      // a failing one are not run.
      ASSERT_TRUE(texts.has_value()) << error;
      // The whole map is compared, so an entry that should have been left out, such as a fuzzy
      // one, fails the row just as a missing one does.
      EXPECT_EQ(*texts, c.texts);
    } else {
      EXPECT_FALSE(texts.has_value());
      // Compares only as much of the message as the row spells out: "6: a second header" checks
      // the first 18 characters. A message shorter than that is simply unequal, since substr stops
      // at its end. The full message is printed on failure.
      EXPECT_EQ(error.substr(0, c.error.size()), c.error) << error;
    }
  }
}

// The code alone is checked here, without a file.
TEST(PoFile, NamesALanguageAsGettextDoes) {
  for (const char* code : {"en", "pt_BR", "ast"}) {
    EXPECT_TRUE(po::IsLanguageCode(code)) << code;
  }
  // Near misses, each wrong in one way: empty, too short, wrong case, a whole word, a lower-case
  // region, a hyphen for the underscore, a region left empty, and a path in place of a name.
  for (const char* code : {"", "e", "EN", "english", "pt_br", "pt-BR", "en_", "../en"}) {
    EXPECT_FALSE(po::IsLanguageCode(code)) << code;
  }
}

}  // namespace
