/*
 * Builds a map for tests by wiring fake services, loading content and ticking the fixture's engine
 * until the map builder stops. The constructor works in a fixed order: registrations and services,
 * then content, then scene objects, then the build. It does not report a missing template or a
 * failed build, so tests ask Built() before they use the map. The destructor takes back the global
 * state it set, since services, data path and the user collection are shared with whatever runs
 * next in the process.
 */
#include "scenario/map_adventure_testing.h"
#include "varn/source_root.h"

#include "content/user_collection.h"
#include "map/registration.h"
#include "map/tile_bucket.h"
#include "platform/engine/core/application.h"
#include "platform/engine/core/game_object.h"
#include "platform/engine/io/object_template.h"
#include "platform/engine/core/transform.h"

namespace MOSK::VARN::testing {

MapAdventure::MapAdventure(GameSceneFixture& f, int seed, int players)
    : f_(f), highlights_(std::make_unique<FakeHighlights>()) {
  RegisterMapComponents();
  Builders::RegisterBuilderComponents();
  // The controller keeps its own running game; the rest are fakes.
  MapServices::SetHud(&hud_);
  MapServices::SetCues(&cues_);
  MapServices::SetHighlights(highlights_.get());
  saves.dir = ostrel::Application::persistentDataPath() + "/saves";
  MapServices::SetSaves(&saves);
  ostrel::Application::SetDataPath(std::string(VARN_SOURCE_ROOT) + "/data");
  content = ContentSet::Load("content");
  if (content) {
    content->MakeCurrent();
    UserCollectionManager::Initialize(content->database());
    UserCollectionManager::LoadUserCollection();
  }
  BuildStandardTileBucket();

  ostrel::GameObject* go = ostrel::GameObject::Create("Adventure");
  // The builder stays null when the template does not load or carries no MapBuilder; the
  // constructor then returns before the build and Built() is false.
  if (std::shared_ptr<ostrel::ObjectTemplate> tmpl = ostrel::ObjectTemplate::Load("adventures/Adventure_TheNorthPass")) {
    ostrel::GameObject* b = ostrel::Instantiate(tmpl);
    b->transform()->SetParent(go->transform(), false);
    builder = b->GetComponent<Builders::MapBuilder>();
  }
  adventure = go->AddComponent<Adventure>();
  adventure->Model = f.MakeAdventureModel(AdventureTypes::Normal);
  f.controller->SetCurrentAdventure(adventure);
  if (builder == nullptr) return;
  builder->InitializeBuilder(players, &unlocked_, &usedEncounters_, &usedGroups_);
  builder->CreateMap(1, seed, nullptr, 6.0f);
  // The frame cap keeps an endless build from hanging the test: 100000 frames of 0.02 s are 2000 s
  // of engine time, far above the 6 s limit given to CreateMap.
  for (int frames = 0; builder->IsBuilding() && frames < 100000; ++frames) f.engine.Tick(0.02f);
  for (int i = 0; i < 3; ++i) f.engine.Tick(0.02f);
  f.controller->GameMap = builder->GetMap();
}

MapAdventure::~MapAdventure() {
  // The controller lets go of the map before the map's objects are destroyed, so it is not left
  // with a dangling pointer.
  if (f_.controller != nullptr) f_.controller->GameMap = nullptr;
  if (ostrel::GameObject* map = ostrel::GameObject::FindWithTag("GameMap")) ostrel::Object::DestroyImmediate(map);
  if (adventure != nullptr) ostrel::Object::DestroyImmediate(adventure->gameObject());
  if (ostrel::GameObject* tiles = ostrel::GameObject::FindWithTag(TileBucket::kTagStandardTiles))
    ostrel::Object::DestroyImmediate(tiles);
  // The fakes are members of this object, so the global pointers to them must be cleared before
  // the members go.
  MapServices::SetHud(nullptr);
  MapServices::SetCues(nullptr);
  MapServices::SetHighlights(nullptr);
  MapServices::SetSaves(nullptr);
  UserCollectionManager::Clear();
  ostrel::Application::SetDataPath("");
}

bool MapAdventure::Built() const {
  return builder != nullptr && builder->ErrorCode == Builders::BuildErrorCodes::None && builder->GetMap() != nullptr;
}

Map* MapAdventure::GameMap() const { return builder != nullptr ? builder->GetMap() : nullptr; }

// The result is borrowed from the catalogue, so use it only while the content is loaded. Null
// products and enemies are skipped.
EnemyModel* MapAdventure::AnyEnemy() const {
  if (!content || content->database() == nullptr) return nullptr;
  for (const auto& product : content->database()->Products)
    if (product)
      for (const auto& enemy : product->Enemies)
        if (enemy) return enemy.get();
  return nullptr;
}

}  // namespace MOSK::VARN::testing
