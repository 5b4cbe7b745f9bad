#include "po_file.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <set>

namespace po {
namespace {

// The C escapes a PO string may hold, and what each stands for.
constexpr struct {
  char letter;
  char meaning;
} kEscapes[] = {{'n', '\n'}, {'t', '\t'}, {'r', '\r'}, {'"', '"'},   {'\\', '\\'}, {'a', '\a'},
                {'b', '\b'}, {'f', '\f'}, {'v', '\v'}, {'\'', '\''}, {'?', '?'}};

// The quoted string that is the rest of the line, unescaped into out.
bool Unquote(std::string_view rest, std::string& out, std::string& why) {
  while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) {
    rest.remove_prefix(1);
  }
  while (!rest.empty() && (rest.back() == ' ' || rest.back() == '\t')) {
    rest.remove_suffix(1);
  }
  if (rest.size() < 2 || rest.front() != '"' || rest.back() != '"') {
    why = "a string in double quotes was expected";
    return false;
  }
  rest = rest.substr(1, rest.size() - 2);
  for (std::size_t i = 0; i < rest.size(); ++i) {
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

bool StartsWith(std::string_view line, std::string_view word) {
  return line.substr(0, word.size()) == word &&
         (line.size() == word.size() || line[word.size()] == ' ' || line[word.size()] == '\t');
}

}  // namespace

std::optional<Catalog> Parse(std::string_view text, std::string* error) {
  Catalog catalog;
  Entry entry;
  bool fuzzyNext = false;
  bool haveHeader = false;
  std::string* open = nullptr;  // the string a continuation line goes on
  enum class Seen { Nothing, Msgid, Msgstr } seen = Seen::Nothing;
  const auto fail = [&](int line, const std::string& why) -> std::optional<Catalog> {
    if (error != nullptr) {
      *error = std::to_string(line) + ": " + why;
    }
    return std::nullopt;
  };
  // An entry is done once its msgstr is, at the next msgid or the end.
  const auto finish = [&]() {
    if (entry.msgid.empty()) {
      catalog.header = entry.msgstr;
      haveHeader = true;
    } else {
      catalog.entries.push_back(entry);
    }
    entry = Entry{};
    seen = Seen::Nothing;
    open = nullptr;
  };
  int number = 0;
  while (!text.empty()) {
    ++number;
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    if (!line.empty() && line.back() == '\r') {
      line.remove_suffix(1);
    }
    std::string why;
    if (line.find_first_not_of(" \t") == std::string_view::npos) {
      open = nullptr;
      continue;
    }
    if (line.front() == '#') {
      if (line.substr(0, 2) == "#~") {
        continue;  // an obsolete entry, kept by the editor for reuse
      }
      if (line.substr(0, 2) == "#," && line.find("fuzzy") != std::string_view::npos) {
        fuzzyNext = true;
      }
      if (seen == Seen::Msgstr) {
        finish();
      }
      open = nullptr;
      continue;
    }
    if (StartsWith(line, "msgid")) {
      if (seen == Seen::Msgstr) {
        finish();
      } else if (seen == Seen::Msgid) {
        return fail(number, "a msgid without a msgstr before it");
      }
      entry.line = number;
      entry.fuzzy = fuzzyNext;
      fuzzyNext = false;
      if (!Unquote(line.substr(5), entry.msgid, why)) {
        return fail(number, why);
      }
      if (entry.msgid.empty() && haveHeader) {
        return fail(number, "a second header (an empty msgid)");
      }
      seen = Seen::Msgid;
      open = &entry.msgid;
    } else if (StartsWith(line, "msgstr")) {
      if (seen != Seen::Msgid) {
        return fail(number, "a msgstr without a msgid");
      }
      if (!Unquote(line.substr(6), entry.msgstr, why)) {
        return fail(number, why);
      }
      seen = Seen::Msgstr;
      open = &entry.msgstr;
    } else if (line.front() == '"') {
      if (open == nullptr) {
        return fail(number, "a string that goes on no msgid or msgstr");
      }
      if (!Unquote(line, *open, why)) {
        return fail(number, why);
      }
    } else if (StartsWith(line, "msgctxt") || line.substr(0, 12) == "msgid_plural" ||
               line.substr(0, 7) == "msgstr[") {
      return fail(number, "contexts and plural forms are not used by the game");
    } else {
      return fail(number, "not a line of a PO file");
    }
  }
  if (seen == Seen::Msgid) {
    return fail(number, "the last msgid has no msgstr");
  }
  if (seen == Seen::Msgstr) {
    finish();
  }
  if (!haveHeader) {
    return fail(1, "no header (the entry of the empty msgid)");
  }
  return catalog;
}

std::string HeaderField(const Catalog& catalog, std::string_view name) {
  std::string_view rest = catalog.header;
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    const std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
    if (line.size() > name.size() && line.substr(0, name.size()) == name &&
        line[name.size()] == ':') {
      std::string_view value = line.substr(name.size() + 1);
      while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) {
        value.remove_prefix(1);
      }
      while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) {
        value.remove_suffix(1);
      }
      return std::string(value);
    }
  }
  return {};
}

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
  const std::size_t letters = std::min(code.find('_'), code.size());
  if (letters < 2 || letters > 3 || !std::all_of(code.begin(), code.begin() + letters, lower)) {
    return false;
  }
  const std::string_view country = code.substr(letters);
  return country.empty() || (country.size() == 3 && upper(country[1]) && upper(country[2]));
}

}  // namespace po
