/*
 * Builds the object pools behind the highlight fake, and the setup and teardown that tests run
 * through MapFixture. The constructor registers the components and points MapServices at the
 * fakes; MakeTile then parses layout text, creates a model and instantiates the tile. The
 * destructor destroys the recorded tiles first and frees the highlights last, once MapServices no
 * longer points at them.
 */
#include "map/services_testing.h"

#include "map/registration.h"
#include "platform/engine/core/engine.h"
#include "platform/engine/io/object_template.h"
#include "platform/engine/io/scriptable_object.h"
#include "platform/engine/core/transform.h"

namespace MOSK::VARN::testing {

namespace {
ostrel::Ref<Common::PrefabPool> MakePool(ostrel::GameObject* root, const std::string& name, bool withChildren) {
  ostrel::GameObject* go = ostrel::GameObject::Create(name);
  go->transform()->SetParent(root->transform(), false);
  // Holds back awakening while Size, GrowIfEmpty and Prefab are set, so the pool does not wake
  // without them.
  ostrel::DeferredAwakeScope defer;
  auto* pool = go->AddComponent<Common::PrefabPool>();
  pool->Size = 4;
  pool->GrowIfEmpty = true;
  pool->Prefab = ostrel::ObjectTemplate::FromBuilder(name + "Item", [withChildren](ostrel::GameObject& item) {
    if (!withChildren) return;
    for (const char* child : {"Circle", "VFX"}) ostrel::GameObject::Create(child)->transform()->SetParent(item.transform(), false);
  });
  return pool;
}
}  // namespace

FakeHighlights::FakeHighlights() {
  ostrel::GameObject* root = ostrel::GameObject::Create("Highlights");
  root_ = root;
  locations_ = MakePool(root, "LocationHighlights", true);
  clouds_ = MakePool(root, "TileClouds", false);
  outlines_ = MakePool(root, "HexOutlines", false);
  extrusions_ = MakePool(root, "HexExtrusions", false);
}

FakeHighlights::~FakeHighlights() {
  if (root_) ostrel::Object::DestroyImmediate(root_.get());
}

ostrel::GameObject* FakeHighlights::TakeTileCloud(ostrel::GameObject* tile) {
  auto it = tileClouds.find(tile);
  if (it == tileClouds.end()) return nullptr;
  // Read before the erase, which invalidates the iterator.
  ostrel::GameObject* cloud = it->second.get();
  tileClouds.erase(it);
  return cloud;
}

MapFixture::MapFixture() : highlights_(std::make_unique<FakeHighlights>()) {
  RegisterMapComponents();
  MapServices::SetHud(&hud);
  MapServices::SetCues(&cues);
  MapServices::SetHighlights(highlights_.get());
  MapServices::SetGame(&game);
}

MapFixture::~MapFixture() {
  // A tile that the test has already destroyed reads as empty and is skipped.
  for (auto& go : made_)
    if (go) ostrel::Object::DestroyImmediate(go.get());
  MapServices::SetHud(nullptr);
  MapServices::SetCues(nullptr);
  MapServices::SetHighlights(nullptr);
  MapServices::SetGame(nullptr);
  highlights_.reset();
}

TileModel* MapFixture::MakeModel(const std::string& code, int hashId) {
  auto model = ostrel::ScriptableObject::CreateInstance<TileModel>();
  model->_id = code;
  model->SetName("Tile_" + code);
  model->HashId = hashId;
  models_.push_back(model);
  return model.get();
}

Tile* MapFixture::MakeTile(std::string_view layoutText, int hashId, ostrel::Transform* parent) {
  std::vector<TileLayout> layouts = ParseTileLayouts(layoutText);
  if (layouts.empty()) return nullptr;
  // Zero asks for an automatic id. The count is read before MakeModel adds its entry, so the first
  // model gets 1000 and the next 1001.
  const int id = hashId != 0 ? hashId : 1000 + static_cast<int>(models_.size());
  TileModel* model = MakeModel(layouts[0].code, id);
  ostrel::GameObject* go = ostrel::Instantiate(TileTemplateBuilder(layouts[0]), parent);
  if (go == nullptr) return nullptr;
  // Only parentless tiles are recorded for the destructor; a parented one is left to whoever owns
  // its parent.
  if (parent == nullptr) made_.emplace_back(go);
  Tile* tile = go->GetComponent<Tile>();
  tile->Model = model;
  return tile;
}

}  // namespace MOSK::VARN::testing
