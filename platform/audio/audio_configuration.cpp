/*
 * Turns the parsed audio JSON into an AudioConfiguration, checking it entry by entry. Controllers,
 * playlists and groups are read in that order; the Reader helper fetches typed values, logs what
 * is wrong and tells the caller by a bool whether to drop the entry. Outputs are written only on
 * success, so an absent optional key leaves the struct's default in place. Songs and variations
 * share one clip reader.
 */
#include "platform/audio/audio_configuration.h"

#include <cmath>
#include <filesystem>
#include <set>

#include "platform/engine/core/debug.h"
#include "platform/engine/io/resources.h"

namespace ostrel::audio {

namespace {

using Json = nlohmann::ordered_json;

// Limit per list, applied in Reader::Array; what comes after it is dropped and the rest of the
// file still loads.
constexpr size_t kMaxEntries = 4096;

// Typed access to the members of a JSON object. It keeps only a reference to the source name, so
// it must not outlive the string given to the constructor.
class Reader {
 public:
  explicit Reader(const std::string& source) : source_(source) {}

  void Error(const std::string& entry, const std::string& what) const {
    Debug::LogError("Audio configuration " + source_ + ": " + entry + ": " + what);
  }

  // Unknown keys are reported; the entry still loads.
  void CheckKeys(const Json& obj, std::initializer_list<const char*> allowed, const std::string& entry) const {
    for (const auto& [key, value] : obj.items()) {
      bool known = false;
      for (const char* a : allowed) known = known || key == a;
      if (!known) Error(entry, "unknown key \"" + key + "\"");
    }
  }

  // Returns true for a missing key and leaves *out as it was, so callers preset it with the
  // default. False means an error was logged and the value is unusable. Both bounds are inclusive:
  // with hi at 1.0, a volume of 1.0 passes and 1.01 is refused rather than clamped.
  bool Float(const Json& obj, const char* key, float lo, float hi, const std::string& entry, float* out) const {
    auto it = obj.find(key);
    if (it == obj.end()) return true;
    if (!it->is_number()) {
      Error(entry, std::string("\"") + key + "\" is not a number");
      return false;
    }
    const double v = it->get<double>();
    // Compared as double before narrowing, so a huge number is refused instead of overflowing in
    // the cast. NaN would pass both comparisons, hence the finite test.
    if (!std::isfinite(v) || v < lo || v > hi) {
      Error(entry, std::string("\"") + key + "\" is out of range (" + std::to_string(v) + ")");
      return false;
    }
    *out = static_cast<float>(v);
    return true;
  }

  bool Bool(const Json& obj, const char* key, const std::string& entry, bool* out) const {
    auto it = obj.find(key);
    if (it == obj.end()) return true;
    if (!it->is_boolean()) {
      Error(entry, std::string("\"") + key + "\" is not true or false");
      return false;
    }
    *out = it->get<bool>();
    return true;
  }

  // An empty text is refused even for an optional key. An empty name therefore means that none was
  // given, which Label and the clip reader rely on.
  bool String(const Json& obj, const char* key, const std::string& entry, std::string* out,
              bool required) const {
    auto it = obj.find(key);
    if (it == obj.end()) {
      if (required) Error(entry, std::string("\"") + key + "\" is missing");
      return !required;
    }
    if (!it->is_string() || it->get<std::string>().empty()) {
      Error(entry, std::string("\"") + key + "\" is not a non-empty text");
      return false;
    }
    *out = it->get<std::string>();
    return true;
  }

  // The array under the key, bounded; empty (with an error when present but wrong).
  std::vector<const Json*> Array(const Json& obj, const char* key, const std::string& entry) const {
    // The pointers lead into obj, so they hold only while the JSON is alive and unchanged.
    std::vector<const Json*> out;
    auto it = obj.find(key);
    if (it == obj.end()) return out;
    if (!it->is_array()) {
      Error(entry, std::string("\"") + key + "\" is not a list");
      return out;
    }
    for (const auto& e : *it) {
      if (out.size() >= kMaxEntries) {
        Error(entry, std::string("\"") + key + "\" has more than " + std::to_string(kMaxEntries) + " entries");
        break;
      }
      out.push_back(&e);
    }
    return out;
  }

 private:
  const std::string& source_;
};

std::string Label(const char* kind, size_t index, const std::string& name) {
  return name.empty() ? std::string(kind) + " #" + std::to_string(index) : std::string(kind) + " \"" + name + "\"";
}

}  // namespace

ClipResolver ResourceClipResolver() {
  return [](const std::string& path) -> std::shared_ptr<const AudioClip> {
    return Resources::Load<AudioClip>(path);
  };
}

// A root that is not an object gives back the defaults. Controllers are read before
// primaryController, which is checked against their names.
AudioConfiguration ParseAudioConfiguration(const Json& json, const std::string& source,
                                           const ClipResolver& resolve) {
  AudioConfiguration config;
  Reader r(source);
  if (!json.is_object()) {
    r.Error("the file", "is not a JSON object");
    return config;
  }
  r.CheckKeys(json, {"crossFadeTime", "primaryController", "controllers", "playlists", "groups"}, "the file");
  // The result is ignored: a bad time is logged and the default of 1 second stays, as there is no
  // entry to drop.
  r.Float(json, "crossFadeTime", 0.0f, 60.0f, "the file", &config.crossFadeTime);

  std::set<std::string> names;
  size_t index = 0;
  for (const Json* e : r.Array(json, "controllers", "the file")) {
    // Skipped elements are counted too, so the number in a message is the zero-based position in
    // the list.
    std::string label = Label("controller", index++, "");
    if (!e->is_object()) {
      r.Error(label, "is not an object");
      continue;
    }
    ControllerConfig c;
    if (!r.String(*e, "name", label, &c.name, true)) continue;
    label = Label("controller", index - 1, c.name);
    r.CheckKeys(*e, {"name", "volume"}, label);
    if (!r.Float(*e, "volume", 0.0f, 1.0f, label, &c.volume)) continue;
    // The name is taken only after the other checks, so an entry dropped for a bad volume does not
    // block a later one of the same name. Among valid duplicates the first wins.
    if (!names.insert(c.name).second) {
      r.Error(label, "duplicate name");
      continue;
    }
    config.controllers.push_back(std::move(c));
  }
  if (json.contains("primaryController")) {
    std::string primary;
    // Read into a local first: an unknown name leaves config.primaryController empty, and the
    // fallback below then picks the first controller that loaded.
    if (r.String(json, "primaryController", "the file", &primary, true)) {
      if (names.count(primary))
        config.primaryController = primary;
      else
        r.Error("the file", "primary controller \"" + primary + "\" is not a controller");
    }
  }
  if (config.primaryController.empty() && !config.controllers.empty())
    config.primaryController = config.controllers.front().name;

  // A clip entry shared by songs and variations.
  auto readClip = [&](const Json& e, const std::string& label, std::string* name,
                      std::shared_ptr<const AudioClip>* clip, std::string* clipPath, float* volume) {
    std::string path;
    // These checks come before the clip look-up, so a bad name or volume is reported without
    // loading the clip.
    if (!r.String(e, "clip", label, &path, true)) return false;
    if (!r.String(e, "name", label, name, false)) return false;
    if (!r.Float(e, "volume", 0.0f, 1.0f, label, volume)) return false;
    if (!resolve) {
      // Found now, decoded when first played.
      const auto file = Resources::FilePath<AudioClip>(path);
      if (!file) {
        r.Error(label, "unknown clip \"" + path + "\"");
        return false;
      }
      *clipPath = path;
      // The stem drops folder and extension: a file title_a.wav gives the name title_a.
      if (name->empty()) *name = std::filesystem::path(*file).stem().string();
      return true;
    }
    *clip = resolve(path);
    if (!*clip) {
      r.Error(label, "unknown clip \"" + path + "\"");
      return false;
    }
    if (name->empty()) *name = (*clip)->name();
    return true;
  };

  // Names are unique within one section only; a playlist may share its name with a controller.
  names.clear();
  index = 0;
  for (const Json* e : r.Array(json, "playlists", "the file")) {
    std::string label = Label("playlist", index++, "");
    if (!e->is_object()) {
      r.Error(label, "is not an object");
      continue;
    }
    Playlist p;
    if (!r.String(*e, "name", label, &p.name, true)) continue;
    label = Label("playlist", index - 1, p.name);
    r.CheckKeys(*e, {"name", "loop", "shuffle", "songs"}, label);
    if (!r.Bool(*e, "loop", label, &p.loop) || !r.Bool(*e, "shuffle", label, &p.shuffle)) continue;
    if (!names.insert(p.name).second) {
      r.Error(label, "duplicate name");
      continue;
    }
    // Checked per playlist, after the default name is filled in, so a clip listed twice needs an
    // explicit name on one of its entries.
    std::set<std::string> songNames;
    size_t songIndex = 0;
    for (const Json* s : r.Array(*e, "songs", label)) {
      const std::string songLabel = label + " song #" + std::to_string(songIndex++);
      if (!s->is_object()) {
        r.Error(songLabel, "is not an object");
        continue;
      }
      r.CheckKeys(*s, {"clip", "name", "volume"}, songLabel);
      PlaylistSong song;
      if (!readClip(*s, songLabel, &song.name, &song.clip, &song.clipPath, &song.volume)) continue;
      if (!songNames.insert(song.name).second) {
        r.Error(songLabel, "duplicate song \"" + song.name + "\"");
        continue;
      }
      p.songs.push_back(std::move(song));
    }
    // Reached even when every song was dropped, so a playlist can be empty and its users must
    // allow for that.
    config.playlists.push_back(std::move(p));
  }

  names.clear();
  index = 0;
  for (const Json* e : r.Array(json, "groups", "the file")) {
    std::string label = Label("group", index++, "");
    if (!e->is_object()) {
      r.Error(label, "is not an object");
      continue;
    }
    SoundGroupConfig g;
    if (!r.String(*e, "name", label, &g.name, true)) continue;
    label = Label("group", index - 1, g.name);
    r.CheckKeys(*e, {"name", "volume", "loop", "voices", "variations"}, label);
    // Seeded with the default so a missing key keeps it. Whole numbers from 1 to 64 are exact in a
    // float, so the cast back loses nothing; 4.5 is refused below.
    float voices = static_cast<float>(g.voices);
    if (!r.Float(*e, "volume", 0.0f, 1.0f, label, &g.volume) || !r.Bool(*e, "loop", label, &g.loop) ||
        !r.Float(*e, "voices", 1.0f, 64.0f, label, &voices))
      continue;
    if (voices != std::floor(voices)) {
      r.Error(label, "\"voices\" is not a whole number");
      continue;
    }
    g.voices = static_cast<int>(voices);
    if (!names.insert(g.name).second) {
      r.Error(label, "duplicate name");
      continue;
    }
    std::set<std::string> variationNames;
    size_t vIndex = 0;
    for (const Json* v : r.Array(*e, "variations", label)) {
      const std::string vLabel = label + " variation #" + std::to_string(vIndex++);
      if (!v->is_object()) {
        r.Error(vLabel, "is not an object");
        continue;
      }
      r.CheckKeys(*v, {"clip", "name", "volume", "pitch"}, vLabel);
      SoundVariation variation;
      if (!readClip(*v, vLabel, &variation.name, &variation.clip, &variation.clipPath, &variation.volume)) continue;
      if (!r.Float(*v, "pitch", 0.01f, 4.0f, vLabel, &variation.pitch)) continue;
      if (!variationNames.insert(variation.name).second) {
        r.Error(vLabel, "duplicate variation \"" + variation.name + "\"");
        continue;
      }
      g.variations.push_back(std::move(variation));
    }
    config.groups.push_back(std::move(g));
  }
  return config;
}

}  // namespace ostrel::audio
