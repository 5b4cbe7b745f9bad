// Translators' files in gettext's PO format, as far as the game uses it:
// the header, and entries of a msgid and a msgstr, each a C string that may
// go on over several lines. Contexts and plural forms are refused (the game
// has neither), and so is anything else the format does not have.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace po {

struct Entry {
  std::string msgid;
  std::string msgstr;  // empty: not translated yet
  bool fuzzy = false;  // a guess awaiting the translator's review
  int line = 0;        // of its msgid, from 1
};

struct Catalog {
  std::string header;          // the msgstr of the empty msgid, "Field: value" lines
  std::vector<Entry> entries;  // in the file's order, without the header
};

// Nothing when the text is not a PO file of that kind; error then says which
// line, "LINE: what".
std::optional<Catalog> Parse(std::string_view text, std::string* error);

// One field of the header ("Language"), trimmed; empty when it has none.
std::string HeaderField(const Catalog& catalog, std::string_view name);

// The arguments a printf format takes, one word each in order ("int", "int"
// for "%d:%02d", "string" for "%s"): a translation formatted with the
// arguments of its key takes the same. Nothing for a format the game cannot
// pass safely (a positional or unknown conversion, %n, a lone % at the end);
// error then says why.
std::optional<std::vector<std::string>> ArgumentsOf(std::string_view format, std::string* error);

// The translations a catalogue gives the game, the game's text -> its
// translation, for the language of the given code (the file's name). An
// entry not translated yet, or marked fuzzy, is left out, as msgfmt leaves
// it out. Nothing for what would draw wrongly or crash: a catalogue not in
// UTF-8 or of another language, a text given twice, a translation whose
// printf conversions are not those of its text; error then says which
// line, "LINE: what".
std::optional<std::map<std::string, std::string>> TranslationsOf(const Catalog& catalog,
                                                                 std::string_view code,
                                                                 std::string* error);

// A language code as gettext names its catalogues: ll or lll, maybe _CC.
bool IsLanguageCode(std::string_view code);

}  // namespace po
