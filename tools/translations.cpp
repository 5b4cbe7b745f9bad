// Writes the translation tables as a C++ source (see
// platform/core/translation.h) from the translators' PO files, one a
// language, named for it: po/en.po is "en". Run when the program is built.
//
//   minigame-translations OUT.cpp PO_FILE...
//
// It refuses, naming the file and line, what would draw wrongly or crash
// (see po::TranslationsOf), and so stops the build. An entry not translated
// yet, or marked fuzzy, is left out: the game then draws its own text there.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/core/translation.h"
#include "po_file.h"

namespace {

struct Language {
  std::string code;
  std::string file;                          // its name, for the comment
  std::map<std::string, std::string> texts;  // original -> translated, sorted by bytes
};

int Fail(const std::string& why) {
  std::fprintf(stderr, "minigame-translations: %s\n", why.c_str());
  return 1;
}

// The texts of one PO file; a message naming file and line when it cannot
// serve.
std::string Read(const std::filesystem::path& path, Language& language) {
  const std::string name = path.string();
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  if (!file) {
    return "cannot read " + name;
  }
  language.code = path.stem().string();
  language.file = path.filename().string();
  if (!po::IsLanguageCode(language.code)) {
    return name + ": the file's name is not a language code (en.po, pt_BR.po)";
  }
  if (language.code == kit::kGameLanguage) {
    return name + ": the game's own language needs no translation";
  }
  std::string error;
  const std::optional<po::Catalog> catalog = po::Parse(text.str(), &error);
  if (!catalog) {
    return name + ":" + error;
  }
  auto texts = po::TranslationsOf(*catalog, language.code, &error);
  if (!texts) {
    return name + ":" + error;
  }
  language.texts = std::move(*texts);
  return {};
}

// A C++ string literal of the bytes: UTF-8 as it is, control bytes in octal.
std::string Literal(const std::string& bytes) {
  std::string out = "\"";
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20 || byte == 0x7F) {
      char escaped[5];
      std::snprintf(escaped, sizeof escaped, "\\%03o", byte);
      out += escaped;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

bool Write(const std::string& path, const std::vector<Language>& languages) {
  std::ofstream out(path, std::ios::binary);
  out << "// Written by minigame-translations from";
  for (const Language& language : languages) {
    out << " po/" << language.file;
  }
  out << ": do not edit.\n#include \"platform/core/translation.h\"\n\nnamespace kit {\n";
  if (languages.empty()) {
    out << "\nstd::span<const Translation> Translations() {\n  return {};\n}\n\n}  // namespace "
           "kit\n";
    return static_cast<bool>(out.flush());
  }
  out << "namespace {\n";
  for (std::size_t i = 0; i < languages.size(); ++i) {
    out << "\n// " << languages[i].code << "\n";
    if (languages[i].texts.empty()) {
      out << "constexpr std::span<const TranslatedText> kTexts" << i << "{};\n";
      continue;
    }
    out << "constexpr TranslatedText kTexts" << i << "[] = {\n";
    for (const auto& [original, translated] : languages[i].texts) {
      out << "    {" << Literal(original) << ",\n     " << Literal(translated) << "},\n";
    }
    out << "};\n";
  }
  out << "\nconstexpr Translation kTranslations[] = {\n";
  for (std::size_t i = 0; i < languages.size(); ++i) {
    out << "    {\"" << languages[i].code << "\", kTexts" << i << "},\n";
  }
  out << "};\n\n";
  for (std::size_t i = 0; i < languages.size(); ++i) {
    out << "static_assert(SortedByOriginal(kTexts" << i << "));\n";
  }
  out << "\n}  // namespace\n\n"
      << "std::span<const Translation> Translations() {\n  return kTranslations;\n}\n\n"
      << "}  // namespace kit\n";
  return static_cast<bool>(out.flush());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: minigame-translations OUT.cpp PO_FILE...\n");
    return 2;
  }
  std::vector<Language> languages;
  for (int i = 2; i < argc; ++i) {
    Language language;
    if (const std::string why = Read(argv[i], language); !why.empty()) {
      return Fail(why);
    }
    languages.push_back(std::move(language));
  }
  std::sort(languages.begin(), languages.end(),
            [](const Language& a, const Language& b) { return a.code < b.code; });
  for (std::size_t i = 1; i < languages.size(); ++i) {
    if (languages[i].code == languages[i - 1].code) {
      return Fail("two files for the language " + languages[i].code);
    }
  }
  if (!Write(argv[1], languages)) {
    return Fail(std::string("cannot write ") + argv[1]);
  }
  return 0;
}
