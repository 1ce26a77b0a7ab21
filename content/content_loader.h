#pragma once
// Reads the content database: one data asset per file,
//   data/content/<Kind>/<asset name>.json
//   {"type": "MOSK.VARN.HeroModel", "fields": {...}}
// with the kind folders Database, Products, Campaigns, Adventures, Heroes,
// Items, Enemies, EnemyActivations, EnemyBonuses, Encounters, EncounterGroups,
// Tiles, TerrainNodes, Roles, Skills, Titles, Virtues, LastStands, Cutscenes.
// The file name is the asset name. Links between models are asset names,
// resolved once every file is read, so models may point at each other.
//
// Nothing here throws. A file that does not load (bad JSON, unknown type,
// mistyped field, wrong folder) is logged and left out; a name that does not
// resolve is logged and reads as an empty entry; upgrade cycles are logged.
// Each problem is kept as "<file>: <field path>: <message>".

#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "content/content_types.h"
#include "content/models.h"

namespace MOSK::VARN {

struct ContentProblem {
  std::string file;   // relative to the data folder ("content/Heroes/Elena.json")
  std::string field;  // JSON path inside the asset's fields; empty for the whole file
  std::string message;

  std::string ToString() const;
};

class ContentSet : public Common::ContentLinks {
 public:
  ContentSet() = default;
  ~ContentSet() override;
  ContentSet(const ContentSet&) = delete;
  ContentSet& operator=(const ContentSet&) = delete;

  // Every data asset under the folder (relative to the data folder), read
  // once and kept for the set's life.
  static std::shared_ptr<ContentSet> Load(std::string_view folder = "content");

  // The kind folder of a content type ("Heroes"); empty for none.
  static std::string_view KindFolder(const std::type_info& type);

  // Loaded assets, in file order.
  const std::vector<std::shared_ptr<ContentAsset>>& assets() const { return assets_; }
  // The file an asset came from (relative to the data folder); empty when unknown.
  const std::string& FileOf(const ContentAsset* asset) const;
  const std::vector<ContentProblem>& problems() const { return problems_; }

  // The content database (the first one loaded); null when none loaded.
  VARN_Database* database() const;

  template <class T>
  std::vector<T*> All() const {
    std::vector<T*> out;
    for (const auto& asset : assets_)
      if (T* typed = dynamic_cast<T*>(asset.get())) out.push_back(typed);
    return out;
  }
  template <class T>
  T* Find(std::string_view name) const {
    auto it = by_name_.find(std::string(name));
    if (it == by_name_.end()) return nullptr;
    for (ContentAsset* asset : it->second)
      if (T* typed = dynamic_cast<T*>(asset)) return typed;
    return nullptr;
  }
  template <class T>
  T* FindById(int id) const {
    for (const auto& asset : assets_)
      if (T* typed = dynamic_cast<T*>(asset.get()); typed != nullptr && typed->Id() == id) return typed;
    return nullptr;
  }

  // Copies of assets (and any read outside a load) resolve names against the
  // current set.
  void MakeCurrent() { ContentLinks::SetDefault(this); }
  static ContentSet* Current();

  // Resolves a link at once against this set's names.
  void Add(Link link) override;

  // Used by the file loader while a set loads.
  void Accept(std::shared_ptr<ContentAsset> asset, std::string file, std::vector<Link> links);
  void Report(std::string file, std::string field, std::string message);

 private:
  // Whether a candidate of the link's name took it.
  bool Resolve(Link& link);
  void ResolveLinks();
  void CheckUpgradeCycles();

  std::vector<std::shared_ptr<ContentAsset>> assets_;
  std::unordered_map<const ContentAsset*, std::string> files_;
  std::unordered_map<std::string, std::vector<ContentAsset*>> by_name_;
  std::vector<std::pair<ContentAsset*, std::vector<Link>>> pending_;
  std::vector<ContentProblem> problems_;
};

}  // namespace MOSK::VARN
