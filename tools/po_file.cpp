/*
 * Reads a PO catalogue into entries and checks that its translations can stand in for the game's
 * texts. Parse runs a Parser over the text line by line, and the first bad line ends it.
 * TranslationsOf then takes the finished Catalog, checks the header through HeaderField, and
 * compares the printf arguments of each translated pair through ArgumentsOf. Errors go to an
 * optional string, and the result is then empty.
 */
#include "po_file.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <set>
#include <utility>

namespace po {
namespace {

// The C escapes a PO string may hold, and what each stands for.
constexpr struct {
  char letter;
  char meaning;
} kEscapes[] = {{'n', '\n'}, {'t', '\t'}, {'r', '\r'}, {'"', '"'},   {'\\', '\\'}, {'a', '\a'},
                {'b', '\b'}, {'f', '\f'}, {'v', '\v'}, {'\'', '\''}, {'?', '?'}};

// The keywords a line may begin with, each followed by a blank or the end
// of the line (see StartsWith), and the beginnings of lines of what the
// game does not use.
constexpr std::string_view kMsgid = "msgid";
constexpr std::string_view kMsgstr = "msgstr";
constexpr std::string_view kMsgctxt = "msgctxt";
constexpr std::string_view kMsgidPlural = "msgid_plural";
constexpr std::string_view kMsgstrIndexed = "msgstr[";
// The comments the parse reads: an obsolete entry, and flags.
constexpr std::string_view kObsolete = "#~";
constexpr std::string_view kFlags = "#,";
constexpr std::string_view kFuzzy = "fuzzy";

constexpr std::string_view kBlanks = " \t";

// Blanks at both ends go; a text of nothing but blanks gives an empty view. The early return
// matters because substr would throw on a start of npos.
std::string_view Trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) {
    return {};
  }
  return text.substr(first, text.find_last_not_of(kBlanks) + 1 - first);
}

// The quoted string that is the rest of the line, unescaped onto out.
bool Unquote(std::string_view rest, std::string& out, std::string& why) {
  rest = Trimmed(rest);
  // The size test refuses a single quote character, which would otherwise count as both the
  // opening and the closing one.
  if (rest.size() < 2 || rest.front() != '"' || rest.back() != '"') {
    why = "a string in double quotes was expected";
    return false;
  }
  rest = rest.substr(1, rest.size() - 2);
  for (std::size_t i = 0; i < rest.size(); ++i) {
    // Escaped quotes are consumed together with their backslash further down, so a quote met here
    // is a bare one.
    if (rest[i] == '"') {
      why = "a double quote inside a string must be written \\\"";
      return false;
    }
    if (rest[i] != '\\') {
      out += rest[i];
      continue;
    }
    if (++i == rest.size()) {
      why = "the string ends in a lone backslash";
      return false;
    }
    bool known = false;
    for (const auto& escape : kEscapes) {
      if (escape.letter == rest[i]) {
        out += escape.meaning;
        known = true;
      }
    }
    if (!known) {
      why = std::string("unknown escape \\") + rest[i];
      return false;
    }
  }
  return true;
}

// The blank or line end after the word keeps msgid from matching msgid_plural, and msgstr from
// matching msgstr[0]. Line relies on this, since it tests the short keywords first.
bool StartsWith(std::string_view line, std::string_view word) {
  return line.substr(0, word.size()) == word &&
         (line.size() == word.size() || line[word.size()] == ' ' || line[word.size()] == '\t');
}

// A parse, line by line: the catalogue so far, the entry being read and
// how far. Each kind of line has its method; one that refuses its line
// says false, once Fail has said why.
class Parser {
 public:
  explicit Parser(std::string* error) : error_(error) {}

  std::optional<Catalog> Parse(std::string_view text);

 private:
  // How much of entry_ has been read. It goes from kNothing to kMsgid to kMsgstr, and FinishEntry
  // takes it back to kNothing; a msgid or msgstr out of that order is refused.
  enum class Seen { kNothing, kMsgid, kMsgstr };

  bool Line(std::string_view line);
  void Comment(std::string_view line);
  bool Msgid(std::string_view rest);
  bool Msgstr(std::string_view rest);
  bool Continuation(std::string_view line);
  bool End();
  bool Append(std::string_view quoted, std::string& to);
  void FinishEntry();
  bool Fail(int line, const std::string& why);

  // May be null, when the caller wants no reason; Fail checks for it.
  std::string* error_;
  int number_ = 0;  // of the line being read, from 1
  Catalog catalog_;
  // Set by FinishEntry once the entry of the empty msgid is stored; End refuses a catalogue
  // without it.
  bool haveHeader_ = false;
  Entry entry_;                  // being read
  Seen seen_ = Seen::kNothing;   // of it
  std::string* open_ = nullptr;  // the string a continuation line goes on
  bool fuzzyNext_ = false;       // the next msgid's entry is marked fuzzy
};

std::optional<Catalog> Parser::Parse(std::string_view text) {
  while (!text.empty()) {
    ++number_;
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    // Files with CRLF line ends leave a \r here, which would otherwise stand after the closing
    // quote and make Unquote refuse the string.
    if (!line.empty() && line.back() == '\r') {
      line.remove_suffix(1);
    }
    if (!Line(line)) {
      return std::nullopt;
    }
  }
  if (!End()) {
    return std::nullopt;
  }
  // catalog_ is a member, so without the move it would be copied. The parser is left with an
  // emptied catalogue and serves for one text only.
  return std::move(catalog_);
}

bool Parser::Line(std::string_view line) {
  if (Trimmed(line).empty()) {
    // A blank line ends the string but not the entry: a msgstr may still follow its msgid after
    // it, while a bare quoted line may not.
    open_ = nullptr;
    return true;
  }
  if (line.front() == '#') {
    Comment(line);
    return true;
  }
  if (StartsWith(line, kMsgid)) {
    return Msgid(line.substr(kMsgid.size()));
  }
  if (StartsWith(line, kMsgstr)) {
    return Msgstr(line.substr(kMsgstr.size()));
  }
  if (line.front() == '"') {
    return Continuation(line);
  }
  // These get a message of their own; they would otherwise be reported as not being PO lines.
  if (StartsWith(line, kMsgctxt) || line.starts_with(kMsgidPlural) ||
      line.starts_with(kMsgstrIndexed)) {
    return Fail(number_, "contexts and plural forms are not used by the game");
  }
  return Fail(number_, "not a line of a PO file");
}

void Parser::Comment(std::string_view line) {
  if (line.starts_with(kObsolete)) {
    return;  // an obsolete entry, kept by the editor for reuse
  }
  // The flag is kept apart from entry_ because the entry before it may still be open. FinishEntry
  // below resets entry_ but leaves fuzzyNext_, so the mark reaches the msgid that follows.
  if (line.starts_with(kFlags) && line.find(kFuzzy) != std::string_view::npos) {
    fuzzyNext_ = true;
  }
  // Only a complete entry is finished here. A comment between a msgid and its msgstr leaves the
  // entry waiting for the msgstr.
  if (seen_ == Seen::kMsgstr) {
    FinishEntry();
  }
  open_ = nullptr;
}

bool Parser::Msgid(std::string_view rest) {
  if (seen_ == Seen::kMsgstr) {
    FinishEntry();
  } else if (seen_ == Seen::kMsgid) {
    return Fail(number_, "a msgid without a msgstr before it");
  }
  // The line is noted here because errors found later, in TranslationsOf, are reported at the
  // msgid and number_ has moved on by then.
  entry_.line = number_;
  entry_.fuzzy = fuzzyNext_;
  fuzzyNext_ = false;
  if (!Append(rest, entry_.msgid)) {
    return false;
  }
  if (entry_.msgid.empty() && haveHeader_) {
    return Fail(number_, "a second header (an empty msgid)");
  }
  seen_ = Seen::kMsgid;
  open_ = &entry_.msgid;
  return true;
}

bool Parser::Msgstr(std::string_view rest) {
  if (seen_ != Seen::kMsgid) {
    return Fail(number_, "a msgstr without a msgid");
  }
  if (!Append(rest, entry_.msgstr)) {
    return false;
  }
  seen_ = Seen::kMsgstr;
  // Lets quoted lines below extend the msgstr, as a header does that starts with an empty string
  // and adds one field per line.
  open_ = &entry_.msgstr;
  return true;
}

bool Parser::Continuation(std::string_view line) {
  if (open_ == nullptr) {
    return Fail(number_, "a string that goes on no msgid or msgstr");
  }
  return Append(line, *open_);
}

bool Parser::End() {
  if (seen_ == Seen::kMsgid) {
    return Fail(number_, "the last msgid has no msgstr");
  }
  // No msgid or comment comes after the last entry to finish it, so it is done here. This has to
  // precede the header test, as the header may be that last entry.
  if (seen_ == Seen::kMsgstr) {
    FinishEntry();
  }
  if (!haveHeader_) {
    return Fail(1, "no header (the entry of the empty msgid)");
  }
  return true;
}

// The quoted string unescaped onto the end of to.
bool Parser::Append(std::string_view quoted, std::string& to) {
  std::string why;
  if (!Unquote(quoted, to, why)) {
    return Fail(number_, why);
  }
  return true;
}

// An entry is done once its msgstr is, at the next comment or msgid, or
// at the end.
void Parser::FinishEntry() {
  // An empty msgid marks the header, whose msgstr is stored apart and never joins the entries.
  if (entry_.msgid.empty()) {
    catalog_.header = entry_.msgstr;
    haveHeader_ = true;
  } else {
    catalog_.entries.push_back(std::move(entry_));
  }
  // The entry may have been moved from, so it is replaced whole. open_ is cleared too, or a stray
  // quoted line would be added to the fresh entry.
  entry_ = Entry{};
  seen_ = Seen::kNothing;
  open_ = nullptr;
}

// Returns false in every case, so that a caller can report and refuse in one return statement.
bool Parser::Fail(int line, const std::string& why) {
  if (error_ != nullptr) {
    *error_ = std::to_string(line) + ": " + why;
  }
  return false;
}

}  // namespace

std::optional<Catalog> Parse(std::string_view text, std::string* error) {
  return Parser(error).Parse(text);
}

// Works on the unescaped header, where each \n of the file is a real line break. The name must
// match in case and be followed at once by a colon, so "Language" does not pick up "Language-Team:
// x". The first match wins.
std::string HeaderField(const Catalog& catalog, std::string_view name) {
  std::string_view rest = catalog.header;
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    const std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
    if (line.size() > name.size() && line.substr(0, name.size()) == name &&
        line[name.size()] == ':') {
      return std::string(Trimmed(line.substr(name.size() + 1)));
    }
  }
  return {};
}

// Walks the format as printf would: flags, width, precision, length, conversion. "%-5.2f%%" gives
// just "double", as the width and precision are plain digits and %% takes no argument. "%*d" gives
// "int", "int", the star's argument first, in the order printf consumes them.
std::optional<std::vector<std::string>> ArgumentsOf(std::string_view format, std::string* error) {
  std::vector<std::string> arguments;
  const auto fail = [&](const std::string& why) -> std::optional<std::vector<std::string>> {
    if (error != nullptr) {
      *error = why;
    }
    return std::nullopt;
  };
  for (std::size_t i = 0; i < format.size(); ++i) {
    if (format[i] != '%') {
      continue;
    }
    // start stays on the % so that messages can quote the conversion; i moves past it.
    const std::size_t start = i++;
    if (i < format.size() && format[i] == '%') {
      continue;
    }
    while (i < format.size() && std::strchr("-+ #0'", format[i]) != nullptr) {
      ++i;
    }
    // A width or a precision: digits, or * for one more int argument. Digits
    // followed by $ number the arguments, which the game never does.
    for (int part = 0; part < 2; ++part) {
      // The first round reads the width, the second the precision, which is there only after a
      // dot.
      if (part == 1) {
        if (i >= format.size() || format[i] != '.') {
          break;
        }
        ++i;
      }
      if (i < format.size() && format[i] == '*') {
        arguments.push_back("int");
        ++i;
      }
      while (i < format.size() && std::isdigit(static_cast<unsigned char>(format[i]))) {
        ++i;
      }
      // In "%1$s" the digit was read as a width, and the $ shows that it was an argument number.
      if (i < format.size() && format[i] == '$') {
        return fail("numbered arguments (" + std::string(format.substr(start, i + 1 - start)) +
                    ") are not taken");
      }
    }
    std::string length;
    while (i < format.size() && std::strchr("hljztL", format[i]) != nullptr) {
      length += format[i++];
    }
    if (i >= format.size()) {
      return fail("the format ends in an unfinished conversion");
    }
    const char conversion = format[i];
    const char* kind = nullptr;
    // Conversions that take the same argument type share a word, so a translation may use %i for
    // %d, or %X for %x.
    if (std::strchr("di", conversion) != nullptr) {
      kind = "int";
    } else if (std::strchr("ouxX", conversion) != nullptr) {
      kind = "unsigned int";
    } else if (std::strchr("eEfFgGaA", conversion) != nullptr) {
      kind = "double";
    } else if (conversion == 'c') {
      kind = "char";
    } else if (conversion == 's') {
      kind = "string";
    } else if (conversion == 'p') {
      kind = "pointer";
    } else {
      return fail("the conversion " + std::string(format.substr(start, i + 1 - start)) +
                  " is not taken");
    }
    // The length is part of the word: %ld gives "l int", which does not equal the "int" of %d.
    arguments.push_back(length.empty() ? kind : length + " " + kind);
  }
  return arguments;
}

namespace {

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

std::string Listed(const std::vector<std::string>& arguments) {
  std::string joined;
  for (const std::string& argument : arguments) {
    joined += (joined.empty() ? "" : ", ") + argument;
  }
  return "(" + joined + ")";
}

}  // namespace

std::optional<std::map<std::string, std::string>> TranslationsOf(const Catalog& catalog,
                                                                 std::string_view code,
                                                                 std::string* error) {
  const auto fail = [&](int line, const std::string& why) {
    if (error != nullptr) {
      *error = std::to_string(line) + ": " + why;
    }
    return std::nullopt;
  };
  // Lowercased first, so that UTF-8 and utf-8 both pass.
  if (Lower(HeaderField(catalog, "Content-Type")).find("charset=utf-8") == std::string::npos) {
    return fail(1, "the header's Content-Type does not say charset=UTF-8");
  }
  const std::string declared = HeaderField(catalog, "Language");
  if (declared != code) {
    return fail(1, "the header's Language is \"" + declared + "\", not the file's own \"" +
                       std::string(code) + "\"");
  }
  std::map<std::string, std::string> texts;
  std::set<std::string> seen;
  for (const Entry& entry : catalog.entries) {
    // Tested before the skip below, so a repeated msgid is refused even if one of the two is
    // untranslated or fuzzy.
    if (!seen.insert(entry.msgid).second) {
      return fail(entry.line, "the msgid is given twice");
    }
    if (entry.fuzzy || entry.msgstr.empty()) {
      continue;
    }
    std::string why;
    const auto own = ArgumentsOf(entry.msgid, &why);
    if (!own) {
      return fail(entry.line, "msgid: " + why);
    }
    const auto translated = ArgumentsOf(entry.msgstr, &why);
    if (!translated) {
      return fail(entry.line, "msgstr: " + why);
    }
    // Compares types and order, not spelling: "%02d" may become "%d", but "%s %d" may not become
    // "%d %s", since the arguments are passed in the msgid's order.
    if (*translated != *own) {
      return fail(entry.line, "the msgstr's conversions take " + Listed(*translated) +
                                  ", the msgid's take " + Listed(*own) +
                                  ": they must be the same, in order");
    }
    texts.emplace(entry.msgid, entry.msgstr);
  }
  return texts;
}

bool IsLanguageCode(std::string_view code) {
  const auto lower = [](char c) { return c >= 'a' && c <= 'z'; };
  const auto upper = [](char c) { return c >= 'A' && c <= 'Z'; };
  // Without an underscore find gives npos, and min turns that into the whole length.
  const std::size_t letters = std::min(code.find('_'), code.size());
  if (letters < 2 || letters > 3 || !std::all_of(code.begin(), code.begin() + letters, lower)) {
    return false;
  }
  // The rest starts with the underscore, hence the size of 3: "pt_BR" leaves "_BR" and passes,
  // "ja" leaves nothing and passes, "ja_" leaves "_" and fails.
  const std::string_view country = code.substr(letters);
  return country.empty() || (country.size() == 3 && upper(country[1]) && upper(country[2]));
}

}  // namespace po
