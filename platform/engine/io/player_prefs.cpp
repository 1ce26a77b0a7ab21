/*
 * Keeps typed key-value settings in memory and writes the whole set to one JSON file whenever it
 * changes. The public methods lock one shared state and load the file on first use; getters then
 * read the map, while setters and deletes change it and save at once. A failed save keeps the
 * values in memory and marks them dirty, so that a later change or Save tries again. A file that
 * cannot be read as a whole is moved aside before new data takes its place, and if it cannot be
 * moved, saving is blocked until the next load.
 */
#include "platform/engine/io/player_prefs.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>

#include "platform/engine/core/application.h"
#include "platform/engine/core/debug.h"
#include "platform/engine/io/file.h"
#include "platform/engine/text/utf.h"

namespace ostrel {
namespace {

using ordered_json = nlohmann::ordered_json;

constexpr const char* kFormatName = "ostrel-prefs";
// A file with another version counts as unreadable and is moved aside. Raising this number alone
// therefore makes existing users start with empty preferences.
constexpr int kFormatVersion = 1;
// Octal: the owner may read and write, group and others get nothing.
constexpr unsigned kFilePermissions = 0600;
constexpr const char* kDefaultFileName = "prefs.json";

// Kinds are not converted into one another: a key stored as Int and read as Float gives the
// caller's default.
enum class Kind { Int, Float, String };

// Only the member that kind selects carries data; the others keep their defaults and are ignored
// when comparing.
struct Value {
  Kind kind = Kind::Int;
  int i = 0;
  float f = 0.0f;
  std::string s;

  // Store uses this to skip needless writes. Comparing the bits also makes a NaN equal to itself,
  // so storing the same NaN twice does not rewrite the file.
  bool operator==(const Value& other) const {
    if (kind != other.kind) return false;
    switch (kind) {
      case Kind::Int: return i == other.i;
      // Bit-exact, so that 0.0 and -0.0 (and NaN payloads) are told apart.
      case Kind::Float: return std::memcmp(&f, &other.f, sizeof f) == 0;
      case Kind::String: return s == other.s;
    }
    return false;
  }
};

// --- Base64 for texts that are not valid UTF-8 (JSON can only carry UTF-8) ---

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string EncodeBase64(std::string_view bytes) {
  std::string out;
  // Rounds up to whole groups of three bytes: 4 bytes give (4 + 2) / 3 * 4 = 8 characters.
  out.reserve((bytes.size() + 2) / 3 * 4);
  size_t i = 0;
  for (; i + 2 < bytes.size(); i += 3) {
    // char may be signed, so each byte goes through uint8_t first; otherwise a byte such as 0xFF
    // would spread ones over the higher bits.
    uint32_t v = (uint8_t(bytes[i]) << 16) | (uint8_t(bytes[i + 1]) << 8) | uint8_t(bytes[i + 2]);
    out += kAlphabet[v >> 18];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += kAlphabet[v & 63];
  }
  // One or two bytes are left over. "Ma" gives v = 0x4D6100 and the digits 19, 22, 4, so "TWE=";
  // "M" alone gives "TQ==".
  if (i < bytes.size()) {
    uint32_t v = uint8_t(bytes[i]) << 16;
    if (i + 1 < bytes.size()) v |= uint8_t(bytes[i + 1]) << 8;
    out += kAlphabet[v >> 18];
    out += kAlphabet[(v >> 12) & 63];
    out += i + 1 < bytes.size() ? kAlphabet[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

// Returns nullopt for a length that is not a multiple of four or for a character outside the
// alphabet. An empty text decodes to an empty string.
std::optional<std::string> DecodeBase64(std::string_view text) {
  if (text.size() % 4 != 0) return std::nullopt;
  auto digit = [](char c) -> int {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
  };
  std::string out;
  for (size_t i = 0; i < text.size(); i += 4) {
    bool last = i + 4 == text.size();
    int pad = 0;
    // Padding counts only at the end of the last group; a '=' anywhere else reaches digit, gets -1
    // and fails the decoding.
    if (last && text[i + 3] == '=') pad = text[i + 2] == '=' ? 2 : 1;
    uint32_t v = 0;
    for (int k = 0; k < 4; ++k) {
      // Padded places count as zero bits. "TQ==" has pad 2, so the digits are 19, 16, 0, 0 and v
      // is 0x4D0000.
      int d = k >= 4 - pad ? 0 : digit(text[i + k]);
      if (d < 0) return std::nullopt;
      v = (v << 6) | uint32_t(d);
    }
    out += char(v >> 16);
    // Each '=' stands for one byte less: "TQ==" yields just "M", without two trailing zero bytes.
    if (pad < 2) out += char((v >> 8) & 0xFF);
    if (pad < 1) out += char(v & 0xFF);
  }
  return out;
}

// A text goes to the file under `name` when it is valid UTF-8, else base64
// encoded under `name` + "64".
void PutText(ordered_json& entry, const char* name, const std::string& text) {
  if (IsValidUtf8(text)) {
    entry[name] = text;
  } else {
    // The suffix is what tells GetText to decode, so "value" becomes "value64" and the entry never
    // holds both.
    entry[std::string(name) + "64"] = EncodeBase64(text);
  }
}

// The plain name wins if it is present. A plain member that is not a string is an error, and the
// encoded one is then not tried.
std::optional<std::string> GetText(const ordered_json& entry, const char* name) {
  auto plain = entry.find(name);
  if (plain != entry.end()) {
    if (!plain->is_string()) return std::nullopt;
    return plain->get<std::string>();
  }
  auto encoded = entry.find(std::string(name) + "64");
  if (encoded == entry.end() || !encoded->is_string()) return std::nullopt;
  return DecodeBase64(encoded->get<std::string>());
}

// JSON has no notation for NaN or the infinities, so they are stored as strings that FloatFromJson
// recognises.
ordered_json FloatToJson(float f) {
  if (std::isnan(f)) return "NaN";
  if (std::isinf(f)) return f > 0 ? "Infinity" : "-Infinity";
  // Every finite float fits a double exactly, so reading it back and narrowing returns the same
  // value.
  return static_cast<double>(f);
}

std::optional<float> FloatFromJson(const ordered_json& v) {
  // Whole numbers are accepted too: 3 reads as 3.0f.
  if (v.is_number()) return static_cast<float>(v.get<double>());
  if (v.is_string()) {
    const auto& s = v.get_ref<const std::string&>();
    if (s == "NaN") return std::numeric_limits<float>::quiet_NaN();
    if (s == "Infinity") return std::numeric_limits<float>::infinity();
    if (s == "-Infinity") return -std::numeric_limits<float>::infinity();
  }
  return std::nullopt;
}

// Returns nullopt for an entry that lacks a member, has one of the wrong type or names an unknown
// kind. Load counts and skips such entries, so one bad entry does not cost the others.
std::optional<std::pair<std::string, Value>> ReadEntry(const ordered_json& entry) {
  if (!entry.is_object()) return std::nullopt;
  auto key = GetText(entry, "key");
  auto type = entry.find("type");
  if (!key || type == entry.end() || !type->is_string()) return std::nullopt;
  const auto& kind = type->get_ref<const std::string&>();
  Value value;
  // Strings come first because their text may be under "value64"; the other kinds need a member
  // called "value".
  if (kind == "string") {
    auto text = GetText(entry, "value");
    if (!text) return std::nullopt;
    value.kind = Kind::String;
    value.s = std::move(*text);
  } else {
    auto v = entry.find("value");
    if (v == entry.end()) return std::nullopt;
    if (kind == "int") {
      // A number with a decimal point, such as 3.0, is a float to the parser and is refused here.
      if (!v->is_number_integer()) return std::nullopt;
      int64_t n = v->get<int64_t>();
      // The parser keeps non-negative integers as unsigned, and a very large one wraps when read
      // as int64_t: 18446744073709551615 would become -1 and pass the range check below.
      if (v->is_number_unsigned() && v->get<uint64_t>() > uint64_t(std::numeric_limits<int>::max())) {
        return std::nullopt;
      }
      if (n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max()) return std::nullopt;
      value.kind = Kind::Int;
      value.i = static_cast<int>(n);
    } else if (kind == "float") {
      auto f = FloatFromJson(*v);
      if (!f) return std::nullopt;
      value.kind = Kind::Float;
      value.f = *f;
    } else {
      return std::nullopt;
    }
  }
  return std::make_pair(std::move(*key), std::move(value));
}

struct PrefsState {
  // Recursive, so a thread that already holds it can enter another PlayerPrefs method without
  // blocking itself.
  std::recursive_mutex mutex;
  bool loaded = false;
  std::string chosen_file;  // from SetFile; empty: the default file
  std::string current;      // the file in use
  // The map is sorted by key, so the file and Keys list entries in the same order whatever the
  // order of the calls.
  std::map<std::string, Value> values;
  bool dirty = false;    // the file is behind memory (a write failed)
  bool blocked = false;  // the file holds data we could not read: never replace it
};

// Created on first use and not deleted, so calls from destructors of static objects still find it
// while the program exits.
PrefsState& State() {
  static PrefsState* state = new PrefsState();
  return *state;
}

// Moves an unreadable file out of the way under a name that is free, so that
// nothing the user had is overwritten. Returns the new name, or "" on failure.
std::string KeepAside(const std::string& path, bool copyOnly) {
  // Tries "prefs.json.corrupt", then "prefs.json.corrupt.1" and so on up to ".999". A name that is
  // taken, or a move or copy that fails, leads to the next number.
  for (int n = 0; n < 1000; ++n) {
    std::string candidate = path + ".corrupt" + (n == 0 ? std::string() : "." + std::to_string(n));
    if (File::Exists(candidate) || Directory::Exists(candidate)) continue;
    bool ok = copyOnly ? File::Copy(path, candidate, false) : File::Move(path, candidate);
    if (ok) return candidate;
  }
  return {};
}

// Every member is checked for its type before it is read: a member of the
// wrong type makes the file unreadable, never an exception.
bool IsPrefsDocument(const ordered_json& doc) {
  if (!doc.is_object()) return false;
  auto format = doc.find("format");
  auto version = doc.find("version");
  auto entries = doc.find("entries");
  if (format == doc.end() || !format->is_string() || format->get_ref<const std::string&>() != kFormatName) return false;
  if (version == doc.end() || !version->is_number_integer()) return false;
  // A version parsed from text is unsigned unless it is negative, so the usual 1 takes the first
  // branch. Each branch compares in the type the value is stored in.
  if (version->is_number_unsigned() ? version->get<uint64_t>() != uint64_t(kFormatVersion)
                                    : version->get<int64_t>() != kFormatVersion)
    return false;
  return entries != doc.end() && entries->is_array();
}

// The caller must hold the mutex and have set current. loaded becomes true before anything is
// read, so a file that fails is reported once and not again on each call; the values are then
// simply empty.
void Load(PrefsState& s) {
  s.values.clear();
  s.dirty = false;
  s.blocked = false;
  s.loaded = true;
  const std::string& path = s.current;
  // A write killed midway leaves a full copy of the store (and its token) beside it.
  File::RemoveStaleTemporaries(path);
  // A missing file is the normal first start and is not logged.
  if (!File::Exists(path)) {
    if (Directory::Exists(path)) {
      Debug::LogError("The preferences file " + path +
                      " is a folder; preferences start empty and are not saved");
      s.blocked = true;
    }
    return;
  }
  auto bytes = File::ReadAllText(path);
  std::string reason;
  ordered_json doc;
  if (!bytes) {
    reason = File::LastError();
  } else {
    // A file that is empty or just white space counts as an empty store: no error, and nothing is
    // moved aside.
    if (bytes->find_first_not_of(" \t\r\n") == std::string::npos) return;  // nothing was stored
    // The last argument turns parser exceptions off; bad text gives a discarded value instead.
    doc = ordered_json::parse(*bytes, nullptr, false);
    if (doc.is_discarded()) {
      reason = "it is not valid JSON";
    } else if (!IsPrefsDocument(doc)) {
      reason = "it is not a preferences file of this version";
    }
  }
  if (!reason.empty()) {
    // Moved and not copied, because nothing in it is usable and the path must be free for the next
    // save.
    std::string aside = KeepAside(path, false);
    if (aside.empty()) {
      // The unreadable file is still at the path, so Write must refuse to replace it.
      s.blocked = true;
      Debug::LogError("Cannot read the preferences file " + path + " (" + reason +
                      ") and cannot move it aside: " + File::LastError() +
                      "; preferences start empty and are not saved over it");
    } else {
      Debug::LogError("Cannot read the preferences file " + path + " (" + reason +
                      "); it was kept as " + aside + " and preferences start empty");
    }
    return;
  }
  size_t bad = 0;
  for (const auto& entry : doc["entries"]) {
    std::optional<std::pair<std::string, Value>> read;
    try {
      read = ReadEntry(entry);
    } catch (const std::exception&) {
      read.reset();  // a member of an unexpected type: the entry is unreadable
    }
    if (!read) {
      ++bad;
      continue;
    }
    // If a key occurs twice, the later entry wins.
    s.values[std::move(read->first)] = std::move(read->second);
  }
  if (bad > 0) {
    // Copied this time, because the file stays in use. The next save writes just the entries that
    // were read, so the copy is where the skipped ones survive.
    std::string aside = KeepAside(path, true);
    Debug::LogError("The preferences file " + path + " has " + std::to_string(bad) +
                    " unreadable entries, which are skipped" +
                    (aside.empty() ? std::string(" (a copy could not be kept: ") + File::LastError() + ")"
                                   : "; a copy of the file was kept as " + aside));
  }
}

// Expects the mutex to be held. The path is worked out here and then kept, so a later change of
// the persistent data path has no effect until SetFile forces another load.
void EnsureLoaded(PrefsState& s) {
  if (s.loaded) return;
  s.current = s.chosen_file.empty() ? Path::Combine(Application::persistentDataPath(), kDefaultFileName)
                                    : s.chosen_file;
  Load(s);
}

// ordered_json keeps insertion order, so the format and version come before the entries in the
// file. Key and text values pass through PutText, because dump throws on invalid UTF-8.
std::string Serialize(const PrefsState& s) {
  ordered_json entries = ordered_json::array();
  for (const auto& [key, value] : s.values) {
    ordered_json entry = ordered_json::object();
    PutText(entry, "key", key);
    switch (value.kind) {
      case Kind::Int:
        entry["type"] = "int";
        entry["value"] = value.i;
        break;
      case Kind::Float:
        entry["type"] = "float";
        entry["value"] = FloatToJson(value.f);
        break;
      case Kind::String:
        entry["type"] = "string";
        PutText(entry, "value", value.s);
        break;
    }
    entries.push_back(std::move(entry));
  }
  ordered_json doc = ordered_json::object();
  doc["format"] = kFormatName;
  doc["version"] = kFormatVersion;
  doc["entries"] = std::move(entries);
  return doc.dump(2) + "\n";
}

// Expects the mutex to be held and the state loaded. Each way to fail sets dirty before returning
// false, so the change is not forgotten.
bool Write(PrefsState& s) {
  if (s.blocked) {
    s.dirty = true;
    Debug::LogError("Preferences are not saved to " + s.current +
                    ": the file there could not be read and is left untouched");
    return false;
  }
  std::string text;
  try {
    text = Serialize(s);
  } catch (const std::exception& e) {
    s.dirty = true;
    Debug::LogError(std::string("Cannot encode the preferences: ") + e.what());
    return false;
  }
  std::string folder = Path::GetDirectoryName(s.current);
  // The result is not looked at here; a folder that could not be created shows up as a failed
  // write just below.
  if (!folder.empty() && !Directory::Exists(folder)) Directory::CreateDirectory(folder);
  if (!File::WriteAllAtomic(s.current, text, kFilePermissions)) {
    s.dirty = true;
    Debug::LogError("Cannot save preferences: " + File::LastError() +
                    " (the values stay in memory; the previous file is unchanged)");
    return false;
  }
  // Cleared only once the file matches memory.
  s.dirty = false;
  return true;
}

void Store(std::string_view key, Value value) {
  PrefsState& s = State();
  std::lock_guard<std::recursive_mutex> lock(s.mutex);
  EnsureLoaded(s);
  auto it = s.values.find(std::string(key));
  // An unchanged value costs no write: setting a key to 5 twice saves once. While dirty is set,
  // even an unchanged value goes on to Write, which retries the failed save.
  if (it != s.values.end() && it->second == value && !s.dirty) return;
  s.values[std::string(key)] = std::move(value);
  Write(s);
}

// Gives nullopt both for an absent key and for a key of another kind. read runs under the lock and
// its result is returned by value, so callers hold no reference into the map.
template <typename Read>
auto Lookup(std::string_view key, Kind kind, Read&& read) -> std::optional<decltype(read(Value{}))> {
  PrefsState& s = State();
  std::lock_guard<std::recursive_mutex> lock(s.mutex);
  EnsureLoaded(s);
  auto it = s.values.find(std::string(key));
  if (it == s.values.end() || it->second.kind != kind) return std::nullopt;
  return read(it->second);
}

}  // namespace

// Replaces whatever the key held, including a value of another kind.
void PlayerPrefs::SetInt(std::string_view key, int value) {
  Value v;
  v.kind = Kind::Int;
  v.i = value;
  Store(key, std::move(v));
}

int PlayerPrefs::GetInt(std::string_view key, int defaultValue) {
  return Lookup(key, Kind::Int, [](const Value& v) { return v.i; }).value_or(defaultValue);
}

void PlayerPrefs::SetFloat(std::string_view key, float value) {
  Value v;
  v.kind = Kind::Float;
  v.f = value;
  Store(key, std::move(v));
}

float PlayerPrefs::GetFloat(std::string_view key, float defaultValue) {
  return Lookup(key, Kind::Float, [](const Value& v) { return v.f; }).value_or(defaultValue);
}

void PlayerPrefs::SetString(std::string_view key, std::string_view value) {
  Value v;
  v.kind = Kind::String;
  v.s = std::string(value);
  Store(key, std::move(v));
}

std::string PlayerPrefs::GetString(std::string_view key, std::string_view defaultValue) {
  // Copies the text while the lock is held; another thread may change the entry right after.
  auto found = Lookup(key, Kind::String, [](const Value& v) { return v.s; });
  return found ? *found : std::string(defaultValue);
}

// Ignores the kind, so it can be true for a key whose GetInt still returns the default.
bool PlayerPrefs::HasKey(std::string_view key) {
  PrefsState& s = State();
  std::lock_guard<std::recursive_mutex> lock(s.mutex);
  EnsureLoaded(s);
  return s.values.count(std::string(key)) > 0;
}

void PlayerPrefs::DeleteKey(std::string_view key) {
  PrefsState& s = State();
  std::lock_guard<std::recursive_mutex> lock(s.mutex);
  EnsureLoaded(s);
  // Deleting a key that is not there writes nothing, unless an earlier save is still pending.
  if (s.values.erase(std::string(key)) == 0 && !s.dirty) return;
  Write(s);
}

void PlayerPrefs::DeleteAll() {
  PrefsState& s = State();
  std::lock_guard<std::recursive_mutex> lock(s.mutex);
  EnsureLoaded(s);
  s.values.clear();
  // Written even if the store was already empty.
  Write(s);
}

// Changes are saved as they are made, so this has work to do only after a failed write. It returns
// true without touching the disk when nothing is pending.
bool PlayerPrefs::Save() {
  PrefsState& s = State();
  std::lock_guard<std::recursive_mutex> lock(s.mutex);
  EnsureLoaded(s);
  if (!s.dirty) return true;
  return Write(s);
}

void PlayerPrefs::SetFile(const std::string& path) {
  PrefsState& s = State();
  std::lock_guard<std::recursive_mutex> lock(s.mutex);
  // Must come before the path changes: current still names the old file, which is where the
  // pending values belong.
  if (s.loaded && s.dirty && !Write(s)) {
    Debug::LogError("Unsaved preferences of " + s.current + " are dropped on switching files");
  }
  s.chosen_file = path;
  // Forces a fresh load even for the same path, which also lifts a block if the file has become
  // readable. An empty path selects the default file.
  s.loaded = false;
  EnsureLoaded(s);
}

std::string PlayerPrefs::CurrentFile() {
  PrefsState& s = State();
  std::lock_guard<std::recursive_mutex> lock(s.mutex);
  // The path is not known until the first load, so asking for it triggers one.
  EnsureLoaded(s);
  return s.current;
}

// Returns copies in sorted order, whatever the kind of their values.
std::vector<std::string> PlayerPrefs::Keys() {
  PrefsState& s = State();
  std::lock_guard<std::recursive_mutex> lock(s.mutex);
  EnsureLoaded(s);
  std::vector<std::string> keys;
  keys.reserve(s.values.size());
  for (const auto& [key, value] : s.values) keys.push_back(key);
  return keys;
}

}  // namespace ostrel
