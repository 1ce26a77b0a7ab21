/*
 * Reads content files into a set and connects them by name. Load marks its set as the one being
 * filled and lets the resource system read the folder; each file is parsed with its links put
 * aside, named after the file and offered to the set, which takes it only if it lies in the folder
 * of its kind. Links are resolved after the last file, since a target may be read later than the
 * asset that names it, and upgrade cycles are searched after that, when the upgrades can be
 * followed. Bad files and links are recorded as problems and do not stop the load.
 */
#include "content/content_loader.h"

#include <algorithm>
#include <functional>
#include <mutex>
#include <typeindex>
#include <unordered_set>

#include "foundation/moskdebug.h"
#include "platform/engine/core/application.h"
#include "platform/engine/io/file.h"
#include "platform/engine/io/json_utility.h"
#include "platform/engine/io/resources.h"
#include "platform/engine/io/scriptable_object.h"

namespace MOSK::VARN {
namespace {

// How the loader callback finds the set being filled. It is null when a content file is loaded
// outside ContentSet::Load; problems then go only to the log and no set takes the asset.
thread_local ContentSet* t_loading = nullptr;

// Collects the links of the file being read.
class FileLinks : public Common::ContentLinks {
 public:
  void Add(Link link) override { links.push_back(std::move(link)); }
  std::vector<Link> links;
};

std::string RelativeToData(const std::string& fullPath) {
  std::string root = ostrel::Application::dataPath();
  // The added slash keeps "/data" from matching "/data2/a.json". With the root "/data",
  // "/data/content/Items/A.json" becomes "content/Items/A.json".
  if (!root.empty() && root.back() != '/') root += '/';
  if (fullPath.compare(0, root.size(), root) == 0) return fullPath.substr(root.size());
  return fullPath;
}

// "fields.Tiles[2]" -> "Tiles[2]": problems name paths inside the asset's fields.
std::string FieldPath(const std::string& path) {
  constexpr std::string_view kFields = "fields.";
  if (path.compare(0, kFields.size(), kFields) == 0) return path.substr(kFields.size());
  if (path == "fields") return {};
  return path;
}

std::string ShortTypeName(const std::string& dotted) {
  const size_t dot = dotted.rfind('.');
  return dot == std::string::npos ? dotted : dotted.substr(dot + 1);
}

std::shared_ptr<ContentAsset> LoadContentFile(const std::string& fullPath, const std::vector<uint8_t>& bytes) {
  ContentSet* set = t_loading;
  const std::string file = RelativeToData(fullPath);
  auto report = [&](std::string field, std::string message) {
    if (set != nullptr) set->Report(file, std::move(field), std::move(message));
    else Common::MOSKDebug::LogError(file + ": " + field + ": " + message);
  };
  FileLinks links;
  std::shared_ptr<ostrel::ScriptableObject> asset;
  try {
    // The scope covers only the parsing, so the links of this file, and no others, are gathered
    // for it.
    Common::ContentLinks::Scope scope(&links);
    asset = ostrel::DataAssetRegistry::FromJson(ostrel::JsonUtility::Parse(ostrel::TextAsset::DecodeText(bytes)));
  } catch (const ostrel::JsonError& e) {
    report(FieldPath(e.path()), e.detail());
    return nullptr;
  } catch (const std::exception& e) {
    report({}, e.what());
    return nullptr;
  }
  auto content = std::dynamic_pointer_cast<ContentAsset>(asset);
  if (!content) {
    report("type", "a " + asset->GetTypeName() + " is not a content asset");
    return nullptr;
  }
  // Set before Accept, which indexes the asset under this name for links to find.
  content->SetName(ostrel::Path::GetFileNameWithoutExtension(fullPath));
  if (set != nullptr) set->Accept(content, file, std::move(links.links));
  return content;
}

void RegisterContentLoader() {
  static std::once_flag once;
  std::call_once(once, [] {
    RegisterContentTypes();
    ostrel::Resources::RegisterLoader<ContentAsset>({".json"}, LoadContentFile);
  });
}

}  // namespace

std::string ContentProblem::ToString() const { return file + ": " + field + ": " + message; }

ContentSet::~ContentSet() {
  // Another set may have become the default since; only this set's own entry is cleared, so no
  // dangling pointer stays behind.
  if (ContentLinks::Default() == this) ContentLinks::SetDefault(nullptr);
}

ContentSet* ContentSet::Current() { return dynamic_cast<ContentSet*>(ContentLinks::Default()); }

std::string_view ContentSet::KindFolder(const std::type_info& type) {
  // Matches the exact type only; a type not listed, even one derived from a listed one, gives an
  // empty name and is refused by Accept.
  static const std::unordered_map<std::type_index, std::string_view> kFolders = {
      {typeid(VARN_Database), "Database"},
      {typeid(ProductModel), "Products"},
      {typeid(CampaignModel), "Campaigns"},
      {typeid(AdventureModel), "Adventures"},
      {typeid(HeroModel), "Heroes"},
      {typeid(ItemModel), "Items"},
      {typeid(EnemyModel), "Enemies"},
      {typeid(EnemyActivationModel), "EnemyActivations"},
      {typeid(EnemyBonusModel), "EnemyBonuses"},
      {typeid(EncounterModel), "Encounters"},
      {typeid(EncounterGroupModel), "EncounterGroups"},
      {typeid(TileModel), "Tiles"},
      {typeid(TerrainNodeModel), "TerrainNodes"},
      {typeid(RoleModel), "Roles"},
      {typeid(SkillModel), "Skills"},
      {typeid(TitleModel), "Titles"},
      {typeid(VirtueModel), "Virtues"},
      {typeid(LastStandModel), "LastStands"},
      {typeid(CutsceneModel), "Cutscenes"},
  };
  auto it = kFolders.find(std::type_index(type));
  return it == kFolders.end() ? std::string_view() : it->second;
}

std::shared_ptr<ContentSet> ContentSet::Load(std::string_view folder) {
  RegisterContentLoader();
  auto set = std::make_shared<ContentSet>();
  // Restored on both ways out, so that a nested load returns to the outer set and an exception
  // leaves no pointer to a destroyed one.
  ContentSet* previous = t_loading;
  t_loading = set.get();
  std::vector<std::shared_ptr<ContentAsset>> loaded;
  try {
    loaded = ostrel::Resources::LoadAll<ContentAsset>(folder);
  } catch (...) {
    t_loading = previous;
    throw;
  }
  t_loading = previous;
  // The set keeps its assets; the next load reads the files again.
  for (const auto& asset : loaded) ostrel::Resources::UnloadAsset(asset.get());
  set->ResolveLinks();
  set->CheckUpgradeCycles();
  return set;
}

void ContentSet::Report(std::string file, std::string field, std::string message) {
  ContentProblem problem{std::move(file), std::move(field), std::move(message)};
  Common::MOSKDebug::LogError("Content: " + problem.ToString());
  problems_.push_back(std::move(problem));
}

void ContentSet::Accept(std::shared_ptr<ContentAsset> asset, std::string file, std::vector<Link> links) {
  const std::string_view kind = KindFolder(typeid(*asset));
  // Only the file's direct parent counts: "content/Items/Sword.json" gives "Items". A refused
  // asset is not indexed, so links cannot resolve to it.
  const std::string folder = ostrel::Path::GetFileName(ostrel::Path::GetDirectoryName(file));
  if (kind.empty()) {
    Report(file, "type", "a " + asset->GetTypeName() + " does not belong in the content folder");
    return;
  }
  if (folder != kind) {
    Report(file, "type",
           "a " + ShortTypeName(asset->GetTypeName()) + " belongs in the folder " + std::string(kind) +
               ", not in " + (folder.empty() ? std::string("the top folder") : folder));
    return;
  }
  // The assets_ list owns the asset; the other tables keep raw pointers that stay valid as long as
  // the set does. One name can map to several assets, for instance of different kinds.
  ContentAsset* raw = asset.get();
  by_name_[raw->name()].push_back(raw);
  files_[raw] = std::move(file);
  pending_.emplace_back(raw, std::move(links));
  assets_.push_back(std::move(asset));
}

const std::string& ContentSet::FileOf(const ContentAsset* asset) const {
  static const std::string kNone;
  auto it = files_.find(asset);
  return it == files_.end() ? kNone : it->second;
}

VARN_Database* ContentSet::database() const {
  for (const auto& asset : assets_)
    if (auto* db = dynamic_cast<VARN_Database*>(asset.get())) return db;
  return nullptr;
}

bool ContentSet::Resolve(Link& link) {
  auto it = by_name_.find(link.name);
  if (it == by_name_.end()) return false;
  // Several assets can share the name, so they are tried in the order they were accepted until
  // assign takes one.
  for (ContentAsset* candidate : it->second)
    if (link.assign(candidate)) return true;
  return false;
}

// Links that reach the set directly are resolved at once against the loaded names; unlike in
// ResolveLinks, a miss is not reported.
void ContentSet::Add(Link link) { Resolve(link); }

void ContentSet::ResolveLinks() {
  for (auto& [asset, links] : pending_) {
    for (Link& link : links) {
      if (!Resolve(link))
        Report(FileOf(asset), FieldPath(link.path), "unknown " + ShortTypeName(link.typeName) + " \"" + link.name + "\"");
    }
  }
  pending_.clear();
  pending_.shrink_to_fit();
}

void ContentSet::CheckUpgradeCycles() {
  // Depth-first colouring: an item reached again while it is on the path closes a cycle.
  enum class Mark { None, OnPath, Done };
  std::unordered_map<const ItemModel*, Mark> marks;
  std::vector<const ItemModel*> path;
  std::function<void(const ItemModel*)> visit = [&](const ItemModel* item) {
    marks[item] = Mark::OnPath;
    path.push_back(item);
    for (size_t i = 0; i < item->Upgrades.size(); ++i) {
      const ItemModel* next = item->Upgrades[i].get();
      if (next == nullptr) continue;
      const Mark mark = marks[next];
      if (mark == Mark::OnPath) {
        std::string chain;
        // The chain starts where the cycle does: with A, B, C on the path and C upgrading to B, it
        // reads "B -> C -> B".
        auto start = std::find(path.begin(), path.end(), next);
        for (auto it = start; it != path.end(); ++it) chain += (*it)->name() + " -> ";
        chain += next->name();
        Report(FileOf(item), "Upgrades[" + std::to_string(i) + "]", "upgrade cycle: " + chain);
      } else if (mark == Mark::None) {
        visit(next);
      }
    }
    // Off the path and marked Done, an item is not visited again, and two separate routes to the
    // same upgrade do not count as a cycle.
    path.pop_back();
    marks[item] = Mark::Done;
  };
  for (ItemModel* item : All<ItemModel>())
    if (marks[item] == Mark::None) visit(item);
}

}  // namespace MOSK::VARN
