/*
 * Checks a data folder by loading it through the engine's resource loaders and collecting what
 * fails in one list of problems. The text keys of the English tables are read first, because the
 * walk over the assets looks them up. The content set is then loaded, bringing its own problems,
 * and its assets are turned back into JSON and walked field by field for text keys and resource
 * paths. Ids and costs are checked in the same loop, the table texts and the version text in later
 * passes. A problem does not end the run, so one run can report many.
 */
#include "content/content_check.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <typeindex>
#include <unordered_set>

#include "content/text_hash.h"
#include "platform/engine/core/application.h"
#include "platform/engine/text/format.h"
#include "platform/engine/io/object_template.h"
#include "platform/engine/io/resources.h"
#include "platform/engine/io/scriptable_object.h"
#include "platform/engine/world/texture.h"
#include "platform/engine/text/utf.h"
#include "platform/graphs/fsm_template.h"
#include "platform/widgets/localization.h"

namespace MOSK::VARN {
namespace {

namespace fs = std::filesystem;

// Whether the resource at an authored path loads as the reference's kind.
bool LoadsAs(const std::type_info& kind, const std::string& path) {
  const std::string trimmed = RuntimeAssetBase::GetTrimmedPath(path);
  // The result is taken before the asset is unloaded, and unloading at once keeps a long check
  // from holding on to every resource it tried.
  auto loaded = [&](auto asset) {
    const bool ok = static_cast<bool>(asset);
    if (ok) ostrel::Resources::UnloadAsset(asset.get());
    return ok;
  };
  if (kind == typeid(RuntimeTexture)) return loaded(ostrel::Resources::Load<ostrel::Texture2D>(trimmed));
  if (kind == typeid(RuntimeSprite)) return loaded(ostrel::Resources::Load<ostrel::Sprite>(trimmed));
  if (kind == typeid(RuntimeGameObject)) return loaded(ostrel::Resources::Load<ostrel::ObjectTemplate>(trimmed));
  if (kind == typeid(RuntimeScriptableObject))
    return loaded(ostrel::Resources::Load<ostrel::ScriptableObject>(trimmed));
  if (kind == typeid(RuntimeFsmTemplate)) return loaded(ostrel::Resources::Load<ostrel::graphs::FsmTemplate>(trimmed));
  if (kind == typeid(RuntimeAudioClip)) return loaded(ostrel::Resources::Load<ostrel::audio::AudioClip>(trimmed));
  // Not reached from the walker, which asks IsRuntimeAsset first. A kind added there but not here
  // would pass unchecked.
  return true;
}

bool IsRuntimeAsset(const std::type_info& type) {
  return type == typeid(RuntimeTexture) || type == typeid(RuntimeSprite) || type == typeid(RuntimeGameObject) ||
         type == typeid(RuntimeScriptableObject) || type == typeid(RuntimeFsmTemplate) ||
         type == typeid(RuntimeAudioClip);
}

// An empty path gives the bare name, so top fields have no leading dot: "" and "Costs" give
// "Costs"; "Costs[1]" and "Cost" give "Costs[1].Cost".
std::string Join(const std::string& path, const std::string& name) { return path.empty() ? name : path + "." + name; }

// Walks an asset's JSON beside its type description: Record and Value call each other down through
// nested records and lists, building the path that problems name. It keeps only references, so the
// file name, the keys and the problem list must outlive it.
class AssetWalker {
 public:
  AssetWalker(const std::string& file, const std::set<std::string>& keys, std::vector<ContentProblem>& out)
      : file_(file), keys_(keys), out_(out) {}

  void Record(const ostrel::TypeInfo& info, const ostrel::Json& json, const std::string& path) {
    if (!json.is_object()) return;
    for (const ostrel::FieldInfo& field : info.fields()) {
      auto it = json.find(field.name());
      if (it != json.end()) Value(field.value(), *it, Join(path, field.name()));
    }
  }

 private:
  void Value(const ostrel::ValueInfo& value, const ostrel::Json& json, const std::string& path) {
    const std::type_info& type = *value.type;
    // Text keys and resources are settled by type before the structural kinds are tried. An empty
    // string passes in both cases.
    if (type == typeid(Common::LocKey)) {
      if (json.is_string() && !json.get<std::string>().empty() && keys_.count(json.get<std::string>()) == 0)
        out_.push_back({file_, path, "text key \"" + json.get<std::string>() + "\" is not in the English tables"});
      return;
    }
    if (IsRuntimeAsset(type)) {
      if (json.is_string() && !json.get<std::string>().empty() && !LoadsAs(type, json.get<std::string>()))
        out_.push_back({file_, path, "resource \"" + json.get<std::string>() + "\" does not load"});
      return;
    }
    if (value.kind == ostrel::FieldKind::Record && value.record != nullptr) {
      Record(*value.record(), json, path);
      return;
    }
    if ((value.kind == ostrel::FieldKind::List || value.kind == ostrel::FieldKind::Array) && value.element != nullptr &&
        json.is_array()) {
      const ostrel::ValueInfo& element = *value.element();
      for (size_t i = 0; i < json.size(); ++i) Value(element, json[i], path + "[" + std::to_string(i) + "]");
    }
  }

  const std::string& file_;
  const std::set<std::string>& keys_;
  std::vector<ContentProblem>& out_;
};

std::string ReadFile(const fs::path& path) {
  // Read in binary so that the decoder gets the file's bytes unaltered. A file that cannot be
  // opened yields no bytes rather than an error.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  const std::string bytes = text.str();
  return ostrel::TextAsset::DecodeText(std::vector<uint8_t>(bytes.begin(), bytes.end()));
}

// The placeholder numbers of a text ({0}, {1,5}, {2:D2}); escaped braces skipped.
std::vector<int> Placeholders(const std::string& text) {
  std::vector<int> found;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '{') {
      // Skips both braces of a pair, so "{{0}}" yields nothing while "{{{0}}}" still yields 0.
      if (i + 1 < text.size() && text[i + 1] == '{') {
        ++i;
        continue;
      }
      size_t j = i + 1;
      while (j < text.size() && text[j] >= '0' && text[j] <= '9') ++j;
      // At least one digit and a proper ending are needed: "{}", "{name}" and an unclosed "{1" are
      // ignored.
      if (j > i + 1 && j < text.size() && (text[j] == '}' || text[j] == ',' || text[j] == ':')) {
        int n = 0;
        if (ostrel::TryParseInt(text.substr(i + 1, j - i - 1), n)) found.push_back(n);
      }
    }
  }
  // Sorted without repeats: "{1} {0} {1}" gives 0, 1. The table check relies on the last number
  // being the largest.
  std::sort(found.begin(), found.end());
  found.erase(std::unique(found.begin(), found.end()), found.end());
  return found;
}

}  // namespace

std::vector<ContentProblem> ContentChecker::CheckFolder(const std::string& dataFolder) {
  std::vector<ContentProblem> problems;
  // The data path and the loaders must be in place before the content set and the resource checks
  // below, which load by paths relative to that folder.
  ostrel::Application::SetDataPath(dataFolder);
  ostrel::RegisterTextureResourceLoader();
  ostrel::ObjectTemplate::RegisterResourceLoader();
  ostrel::graphs::FsmTemplate::RegisterResourceLoader();
  ostrel::audio::RegisterAudioResourceLoader();

  // The English tables.
  std::set<std::string> keys;
  std::vector<std::pair<std::string, std::vector<std::vector<std::string>>>> tables;
  const fs::path root(dataFolder);
  std::error_code ec;
  std::vector<fs::path> csvFiles;
  std::vector<fs::path> languageSupports;
  // Without this folder the key set stays empty, and each non-empty text key in the content is
  // then reported.
  if (fs::is_directory(root / "localization", ec)) {
    for (const auto& entry : fs::recursive_directory_iterator(root / "localization", ec)) {
      if (!entry.is_regular_file()) continue;
      const std::string name = entry.path().filename().string();
      if (ostrel::EndsWith(name, "_en.csv")) csvFiles.push_back(entry.path());
      if (name == "LanguageSupport.json") languageSupports.push_back(entry.path());
    }
  }
  // Directory iteration has no fixed order; sorting keeps the order of the problems the same
  // between runs.
  std::sort(csvFiles.begin(), csvFiles.end());
  std::sort(languageSupports.begin(), languageSupports.end());
  for (const fs::path& path : csvFiles) {
    auto rows = ostrel::ui::Localization::ParseCSV(ReadFile(path));
    // Row 0 is the table's header, so keys start at row 1.
    for (size_t i = 1; i < rows.size(); ++i)
      if (!rows[i].empty() && !rows[i][0].empty()) keys.insert(rows[i][0]);
    tables.emplace_back(fs::relative(path, root).generic_string(), std::move(rows));
  }

  // Loading: files, links, cycles.
  std::shared_ptr<ContentSet> set = ContentSet::Load("content");
  problems.insert(problems.end(), set->problems().begin(), set->problems().end());
  for (const fs::path& path : languageSupports) {
    const std::string relative = fs::relative(path, root).generic_string();
    // Resources are named without their extension: "localization/LanguageSupport.json" is loaded
    // as "localization/LanguageSupport".
    const std::string resource = relative.substr(0, relative.size() - std::string(".json").size());
    RegisterContentTypes();
    if (!ostrel::Resources::Load<LanguageSupportModel>(resource))
      problems.push_back({relative, "", "does not load as a LanguageSupportModel"});
  }

  // Each asset: text keys, resources, empty enemies.
  std::map<std::string, std::map<int, std::string>> ids;  // kind -> id -> first file
  std::map<std::string, std::string> tileIds;
  std::map<int, std::string> hashIds;
  for (const auto& asset : set->assets()) {
    const std::string& file = set->FileOf(asset.get());
    const ostrel::DataAssetRegistry::Entry* entry = ostrel::DataAssetRegistry::FindByType(typeid(*asset));
    if (entry == nullptr) continue;
    // Going back to JSON lets one walker check every registered model type through its field list.
    const ostrel::Json json = entry->fields->ToJson(entry->owner(asset.get()));
    AssetWalker(file, keys, problems).Record(*entry->fields, json, "");

    // Only entries that never named an enemy are caught here; a name that did not resolve was
    // reported while the set was loading.
    if (auto* product = dynamic_cast<ProductModel*>(asset.get())) {
      for (size_t i = 0; i < product->Enemies.size(); ++i)
        if (!product->Enemies[i] && product->Enemies[i].authoredName().empty())
          problems.push_back({file, "Enemies[" + std::to_string(i) + "]", "empty entry"});
    }
    // A spawning spends points until nothing fits: a cost below 1 would never run out.
    auto checkCosts = [&](const std::vector<CostPerNumber>& costs) {
      for (size_t i = 0; i < costs.size(); ++i)
        if (costs[i].Cost < 1)
          problems.push_back({file, "Costs[" + std::to_string(i) + "]", "cost " + std::to_string(costs[i].Cost) + " is below 1"});
    };
    if (auto* enemy = dynamic_cast<EnemyModel*>(asset.get())) checkCosts(enemy->Costs);
    if (auto* bonus = dynamic_cast<EnemyBonusModel*>(asset.get())) checkCosts(bonus->Costs);
    if (auto* tile = dynamic_cast<TileModel*>(asset.get())) {
      // emplace leaves an existing entry alone, so later duplicates all refer to the first file
      // that used the id.
      auto [it, added] = tileIds.emplace(tile->Id(), file);
      if (!added) problems.push_back({file, "_id", "tile id \"" + tile->Id() + "\" is also used by " + it->second});
      // A HashId of 0 or -1 stands for the hash of the id's text. Both sorts share one map, so a
      // written number can also clash with another tile's computed one.
      const int hash = (tile->HashId == 0 || tile->HashId == -1) ? TextHash(std::string_view(tile->Id())) : tile->HashId;
      auto [hit, hashAdded] = hashIds.emplace(hash, file);
      if (!hashAdded)
        problems.push_back({file, "HashId", "hash id " + std::to_string(hash) + " is also used by " + hit->second});
      // Tiles have had their ids checked above; what follows handles models with an integer id.
      continue;
    }
    const std::string_view kind = ContentSet::KindFolder(typeid(*asset));
    if (const ostrel::FieldInfo* idField = entry->fields->FindField("_id")) {
      if (const int* id = idField->Get<int>(entry->owner(asset.get()))) {
        // Ids need to be unique only within a kind: a hero and an item may both have id 3.
        auto [it, added] = ids[std::string(kind)].emplace(*id, file);
        if (!added) problems.push_back({file, "_id", "id " + std::to_string(*id) + " is also used by " + it->second});
      }
    }
  }

  // The tables' texts.
  for (const auto& [file, rows] : tables) {
    for (size_t i = 1; i < rows.size(); ++i) {
      if (rows[i].size() < 2 || rows[i][0].empty()) continue;
      const std::vector<int> found = Placeholders(rows[i][1]);
      if (found.empty()) continue;
      // The allowed numbers are {0} to {4}. A text with just {5} is reported here and, through the
      // continue, not a second time as a gap.
      if (found.back() >= 5 || found.size() > 5) {
        problems.push_back({file, rows[i][0], "more than five placeholders ({" + std::to_string(found.back()) + "})"});
        continue;
      }
      for (size_t n = 0; n < found.size(); ++n) {
        // With sorted, distinct numbers the one at position n must be n. "{0} {2}" fails at n = 1
        // as {2} without {1}; only the first gap is reported.
        if (found[n] != static_cast<int>(n)) {
          problems.push_back({file, rows[i][0], "placeholder gap: {" + std::to_string(found[n]) + "} without {" +
                                                    std::to_string(n) + "}"});
          break;
        }
      }
    }
  }

  // Each French table beside an English one: the same keys, each text with the
  // English text's placeholders, so that no screen shows a key or drops a value.
  for (const fs::path& enPath : csvFiles) {
    const std::string enName = enPath.filename().string();
    // The ending "_en.csv" is seven characters long: "Main_en.csv" becomes "Main_fr.csv".
    const fs::path frPath = enPath.parent_path() / (enName.substr(0, enName.size() - 7) + "_fr.csv");
    if (!fs::is_regular_file(frPath, ec)) continue;
    const std::string frFile = fs::relative(frPath, root).generic_string();
    auto textsOf = [](const std::vector<std::vector<std::string>>& rows) {
      // Keyed by text key for the comparison both ways. When a key repeats, its last row counts; a
      // row without a text column counts as empty.
      std::map<std::string, std::string> texts;
      for (size_t i = 1; i < rows.size(); ++i)
        if (!rows[i].empty() && !rows[i][0].empty()) texts[rows[i][0]] = rows[i].size() > 1 ? rows[i][1] : "";
      return texts;
    };
    const auto en = textsOf(ostrel::ui::Localization::ParseCSV(ReadFile(enPath)));
    const auto fr = textsOf(ostrel::ui::Localization::ParseCSV(ReadFile(frPath)));
    // Sets ignore order and repetition, so a translation may place {1} before {0}.
    auto asSet = [](const std::string& text) {
      const std::vector<int> found = Placeholders(text);
      return std::set<int>(found.begin(), found.end());
    };
    auto listed = [](const std::set<int>& numbers) {
      std::string out;
      for (int n : numbers) out += "{" + std::to_string(n) + "}";
      return out.empty() ? std::string("none") : out;
    };
    for (const auto& [key, text] : en) {
      auto it = fr.find(key);
      if (it == fr.end()) {
        problems.push_back({frFile, key, "missing from the French table"});
        continue;
      }
      const std::set<int> enHas = asSet(text), frHas = asSet(it->second);
      if (enHas != frHas)
        problems.push_back({frFile, key, "placeholders " + listed(frHas) + " differ from the English " + listed(enHas)});
    }
    for (const auto& [key, text] : fr)
      if (en.find(key) == en.end()) problems.push_back({frFile, key, "not in the English table"});
  }

  // The version text.
  const fs::path versionFile = root / "_version";
  if (!fs::is_regular_file(versionFile, ec)) {
    problems.push_back({"_version", "", "missing"});
  } else {
    const std::string text = ReadFile(versionFile);
    const std::vector<std::string> parts = ostrel::Split(text, '#');
    int build = 0;
    // The count is tested first, which keeps the indexing valid. "1.2#34" passes; "1.2", "#34" and
    // "1.2#-1" do not.
    if (parts.size() != 2 || ostrel::Trim(parts[0]).empty() || !ostrel::TryParseInt(parts[1], build) || build < 0)
      problems.push_back({"_version", "", "does not read <version>#<number>: \"" + std::string(ostrel::Trim(text)) + "\""});
  }
  return problems;
}

}  // namespace MOSK::VARN
