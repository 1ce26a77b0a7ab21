/*
 * Keeps all loaded texts in one process-wide state, where a key maps to a list of texts and
 * position i of that list belongs to languages[i]. Loading parses the CSV, maps each file column
 * to a language index and writes the unescaped cells; lookups turn the current language into such
 * an index, then fall back to index 0 and finally to the key. Merging appends new languages at the
 * end, so indices handed out earlier stay right.
 */
#include "platform/widgets/localization.h"

#include <algorithm>
#include <unordered_map>

#include "platform/engine/core/debug.h"
#include "platform/engine/io/player_prefs.h"
#include "platform/engine/io/resources.h"

namespace ostrel::ui {

namespace {

// A list in texts may be shorter than languages: a merge that brings a new language lengthens just
// the lists of the keys it mentions. Readers must check an index against the list's own size.
struct State {
  std::vector<std::string> languages;
  std::unordered_map<std::string, std::vector<std::string>> texts;
  std::string language;  // chosen, may be unknown to the tables
  bool chosen = false;
  bool persist = false;
  Event<> onLocalize;
};

// Built on the first call, so static initializers in other sources can already use the tables.
State& S() {
  static State state;
  return state;
}

// Compares exactly, case included; -1 means no table has the language.
int LanguageIndex(const State& s, std::string_view language) {
  for (size_t i = 0; i < s.languages.size(); ++i)
    if (s.languages[i] == language) return static_cast<int>(i);
  return -1;
}

// Replaces just a backslash followed by n. A backslash before another character, or at the very
// end, is copied as it is.
std::string Unescape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'n') {
      out.push_back('\n');
      ++i;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

}  // namespace

std::vector<std::vector<std::string>> Localization::ParseCSV(std::string_view text) {
  std::vector<std::vector<std::string>> rows;
  std::vector<std::string> row;
  std::string field;
  bool quoted = false, fieldStarted = false;
  auto endField = [&] {
    // A moved-from string has no specified content, so the clear is needed before the field is
    // reused.
    row.push_back(std::move(field));
    field.clear();
    fieldStarted = false;
  };
  auto endRow = [&] {
    endField();
    // Blank lines are no rows.
    if (!(row.size() == 1 && row[0].empty())) rows.push_back(std::move(row));
    row.clear();
  };
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quoted) {
      if (c == '"') {
        // Looks one character ahead to tell a doubled quote from the closing one: "say ""hi"""
        // becomes say "hi".
        if (i + 1 < text.size() && text[i + 1] == '"') {
          field.push_back('"');
          ++i;
        } else {
          // fieldStarted stays set, so text after the closing quote joins the field: "a"b gives
          // ab.
          quoted = false;
        }
      } else {
        field.push_back(c);
      }
      continue;
    }
    // A quote opens a quoted field only as its first character; in ab"c it is plain text.
    if (c == '"' && !fieldStarted) {
      quoted = true;
      fieldStarted = true;
    } else if (c == ',') {
      endField();
    } else if (c == '\r') {
      // Swallows the line feed of a CRLF pair, so the pair ends one row; a lone carriage return
      // ends a row too.
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
      endRow();
    } else if (c == '\n') {
      endRow();
    } else {
      field.push_back(c);
      fieldStarted = true;
    }
  }
  if (quoted) Debug::LogWarning("Localization table ends inside a quoted field");
  // Closes a last row that has no line break. After a final line break nothing is pending and no
  // extra row appears.
  if (!field.empty() || !row.empty() || fieldStarted) endRow();
  return rows;
}

bool Localization::LoadCSV(std::string_view text, bool merge, bool notify) {
  if (text.size() >= 3 && static_cast<unsigned char>(text[0]) == 0xEF &&
      static_cast<unsigned char>(text[1]) == 0xBB && static_cast<unsigned char>(text[2]) == 0xBF)
    text.remove_prefix(3);
  const std::vector<std::vector<std::string>> rows = ParseCSV(text);
  // Checked before the clearing below, which is why a refused table leaves the loaded one intact.
  if (rows.empty() || rows[0].size() < 2) {
    Debug::LogError("Localization table has no header with a language column");
    return false;
  }
  State& s = S();
  if (!merge) {
    s.languages.clear();
    s.texts.clear();
  }
  // Column of the file -> language index of the tables.
  std::vector<int> column(rows[0].size(), -1);
  // With English already at index 0, the header KEY,German,English gives column = {-1, 1, 0}.
  // Columns without a name keep -1 and their cells are skipped.
  for (size_t c = 1; c < rows[0].size(); ++c) {
    const std::string& name = rows[0][c];
    if (name.empty()) continue;
    int idx = LanguageIndex(s, name);
    if (idx < 0) {
      s.languages.push_back(name);
      idx = static_cast<int>(s.languages.size()) - 1;
    }
    column[c] = idx;
  }
  for (size_t r = 1; r < rows.size(); ++r) {
    const std::vector<std::string>& row = rows[r];
    if (row.empty() || row[0].empty()) continue;
    std::vector<std::string>& values = s.texts[row[0]];
    if (values.size() < s.languages.size()) values.resize(s.languages.size());
    // A short row leaves its remaining texts untouched, and cells beyond the header are ignored.
    for (size_t c = 1; c < row.size() && c < column.size(); ++c) {
      if (column[c] < 0) continue;
      std::string value = Unescape(row[c]);
      if (merge && value.empty()) continue;
      values[column[c]] = std::move(value);
    }
  }
  // Runs before Notify so listeners already see the restored language. The fields are set
  // directly, since SetLanguage would write the preference back and notify by itself.
  if (!s.chosen && s.persist) {
    const std::string stored = PlayerPrefs::GetString("Language", "");
    if (!stored.empty()) {
      s.language = stored;
      s.chosen = true;
    }
  }
  if (notify) Notify();
  return true;
}

bool Localization::LoadCSV(const std::vector<uint8_t>& bytes, bool merge, bool notify) {
  return LoadCSV(TextAsset::DecodeText(bytes), merge, notify);
}

bool Localization::LoadResource(std::string_view path, bool merge) {
  std::shared_ptr<TextAsset> asset = Resources::Load<TextAsset>(path);
  if (!asset) {
    Debug::LogError("Localization table not found: " + std::string(path));
    return false;
  }
  return LoadCSV(asset->text(), merge, true);
}

std::string Localization::language() {
  const State& s = S();
  if (s.chosen) return s.language;
  return s.languages.empty() ? std::string() : s.languages[0];
}

void Localization::SetLanguage(std::string_view language) {
  State& s = S();
  // Without the chosen test, picking a language explicitly for the first time could be mistaken
  // for no change.
  if (s.chosen && s.language == language) return;
  s.language = std::string(language);
  s.chosen = true;
  if (s.persist) PlayerPrefs::SetString("Language", language);
  Notify();
}

std::vector<std::string> Localization::knownLanguages() { return S().languages; }

bool Localization::localizationHasBeenSet() { return !S().languages.empty(); }

std::string Localization::Get(std::string_view key) {
  const State& s = S();
  auto it = s.texts.find(std::string(key));
  if (it == s.texts.end()) return std::string(key);
  const std::vector<std::string>& values = it->second;
  // An unknown chosen language gives -1, which fails the range check below and leads to the first
  // language.
  const int idx = s.chosen ? LanguageIndex(s, s.language) : 0;
  if (idx >= 0 && idx < static_cast<int>(values.size()) && !values[idx].empty()) return values[idx];
  if (!values.empty() && !values[0].empty()) return values[0];
  return std::string(key);
}

bool Localization::Exists(std::string_view key) { return S().texts.count(std::string(key)) > 0; }

std::string Localization::Format(std::string_view key, const std::vector<FormatArg>& args) {
  const std::string text = Get(key);
  // For a missing key the text is the key itself, so placeholders inside the key are filled as
  // well.
  std::optional<std::string> out = TryFormat(text, args);
  if (!out) {
    Debug::LogError("Localization text of \"" + std::string(key) + "\" does not format: " + text);
    return text;
  }
  return *out;
}

void Localization::Set(std::string_view key, std::string_view value) {
  State& s = S();
  // With no table loaded there must still be an index 0 to write to, so a first language is
  // created here.
  if (s.languages.empty()) s.languages.push_back(s.chosen ? s.language : std::string("English"));
  int idx = s.chosen ? LanguageIndex(s, s.language) : 0;
  if (idx < 0) {
    s.languages.push_back(s.language);
    idx = static_cast<int>(s.languages.size()) - 1;
  }
  std::vector<std::string>& values = s.texts[std::string(key)];
  if (values.size() < s.languages.size()) values.resize(s.languages.size());
  values[idx] = std::string(value);
}

Event<>& Localization::onLocalize() { return S().onLocalize; }

void Localization::Notify() { S().onLocalize.Invoke(); }

void Localization::SetPersistLanguage(bool persist) { S().persist = persist; }

// Listeners stay registered and are not notified, and a stored language preference is left alone.
void Localization::Reset() {
  State& s = S();
  s.languages.clear();
  s.texts.clear();
  s.language.clear();
  s.chosen = false;
  s.persist = false;
}

}  // namespace ostrel::ui
