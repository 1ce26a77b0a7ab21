// The title screen's costs: one headless frame of the shown title menu
// (target 1 ms or less) and the saved-games page's LoadPage over ten slots
// (target 20 ms or less). Between adventures: the rest screen's ResetScene
// for a party of five and the campaign map's Load with two alternatives
// (targets 2 ms or less each).
#include <benchmark/benchmark.h>

#include <filesystem>

#include "foundation/moskplayerprefs.h"
#include "foundation/version.h"
#include "content/user_collection.h"
#include "frontend/frontend_ui.h"
#include "frontend/map_scene.h"
#include "frontend/rest_scene.h"
#include "scenario/game_data.h"
#include "scenario/level_loader.h"
#include "frontend/game_setup_controller.h"
#include "frontend/menu_transitioner.h"
#include "frontend/saved_game_controller.h"
#include "frontend/start_up_menu_controller.h"
#include "platform/engine/core/application.h"
#include "platform/engine/core/debug.h"
#include "platform/engine/core/engine.h"
#include "platform/engine/io/file.h"
#include "platform/engine/io/player_prefs_testing.h"
#include "platform/engine/io/temp_files.h"
#include "platform/widgets/ui_camera.h"
#include "platform/widgets/ui_panel.h"
#include "platform/widgets/ui_root.h"
#include "scenario/save_load_utility.h"
#include "scenario/save_records.h"
#include "scenario/services_testing.h"

namespace {

using namespace MOSK::VARN;

// The title screen in an engine of its own, shared by the two title benchmarks. Members are built
// before the constructor body runs, so the temporary preferences and folder are already in place
// when the body sets the data path and writes preferences.
struct Title {
  Title() {
    ostrel::Debug::SetLogFile("");
    ostrel::Application::SetPersistentDataPath(home.path());
    // The values of a returning player on the current version: not a first start, last version
    // equal to AppVersion(), reminder off. They are written before the panel is built and shown,
    // so neither step sees a new player's state.
    MOSK::Common::MOSKPlayerPrefs::SetBool(StartUpMenuController::PREF_IS_FIRST_STARTUP, false);
    MOSK::Common::MOSKPlayerPrefs::SetString(StartUpMenuController::PREF_LAST_VERSION, MOSK::Common::Version::AppVersion());
    MOSK::Common::MOSKPlayerPrefs::SetBool(StartUpMenuController::PREF_KELVANE_NET_INTRO_REMINDER, false);
    // The fake interface is registered before BuildTitlescreenPanel runs, so it is available from
    // ScenarioServices while the panel is being built.
    ui = ostrel::GameObject::Create("UI_Game")->AddComponent<testing::FakeUIGame>();
    ScenarioServices::SetUIGame(ui);
    ostrel::GameObject* root = ostrel::GameObject::Create("UI Root");
    root->AddComponent<ostrel::ui::UIRoot>();
    root->AddComponent<ostrel::ui::UIPanel>();
    ostrel::GameObject::Create("UICamera")->AddComponent<ostrel::ui::UICamera>();
    panel = FrontEndUI::BuildTitlescreenPanel(root);
  }
  // ScenarioServices was given a pointer to an object created in this engine. A destructor body
  // runs before the members are destroyed, so the pointer is cleared while the engine still
  // exists.
  ~Title() { ScenarioServices::SetUIGame(nullptr); }
  // Declared first, so it is constructed before the other members and destroyed after them.
  ostrel::Engine engine;
  ostrel::testing::TemporaryPlayerPrefs prefs;
  ostrel::ScopedTemporaryFolder home;
  testing::FakeUIGame* ui = nullptr;
  TitlescreenPanel panel;
};

void BM_TitleMenuFrame(benchmark::State& state) {
  Title t;
  t.panel.title->Show();
  // 400 frames of 0.02 s advance the menu by 8 s, all outside the timed loop.
  for (int i = 0; i < 400; ++i) t.engine.Tick(0.02f);  // past the entrance
  for (auto _ : state) t.engine.Tick(0.016f);
}
BENCHMARK(BM_TitleMenuFrame)->Unit(benchmark::kMicrosecond);

// Times repeated loads of the same ten slots; writing the saves and activating the page happen
// before the loop and are not counted.
void BM_LoadPageOfTenSlots(benchmark::State& state) {
  Title t;
  SerializedGame g;
  g.PartyName = "Wayfarers";
  for (int h = 0; h < 5; ++h) g.HeroInfo.emplace_back(900 + h);
  const std::string text = WriteSavedGame(g);
  // The slot's folder is created before its files. Each slot gets both paths that GetFilePath can
  // return for it, filled with the same text, which makes 20 files.
  for (int i = 0; i < 10; ++i) {
    std::filesystem::create_directories(SaveLoadUtility::GetSlotIndexDir(i));
    ostrel::File::WriteAllText(SaveLoadUtility::GetFilePath(i, false), text);
    ostrel::File::WriteAllText(SaveLoadUtility::GetFilePath(i, true), text);
  }
  // The page and the wizard are activated once, ahead of the loop, so that only LoadPage itself is
  // timed.
  t.panel.wizard->gameObject()->SetActive(true);
  t.panel.savedGames->gameObject()->SetActive(true);
  for (auto _ : state) t.panel.savedGames->LoadPage();
}
BENCHMARK(BM_LoadPageOfTenSlots)->Unit(benchmark::kMillisecond);

// A bound game of five heroes in a campaign of three adventures, four roles
// and two more adventures as alternatives; the heroes and the group carry items.
struct Interlude {
  // The order matters: content models first, then the collection made from them, then the saved
  // record and GameData, and last the two panels, which are built over a game that is already
  // bound.
  Interlude() {
    ostrel::Debug::SetLogFile("");
    db = ostrel::ScriptableObject::CreateInstance<VARN_Database>();
    auto product = Keep(ostrel::ScriptableObject::CreateInstance<ProductModel>());
    product->SetName("BenchCoreSet");
    db->Products.push_back(ContentRef<ProductModel>(product.get()));
    for (int id = 1; id <= 5; ++id) {
      auto hero = Keep(ostrel::ScriptableObject::CreateInstance<HeroModel>());
      hero->_id = id;
      hero->NameKey = "HERO_" + std::to_string(id);
      product->Heroes.push_back(ContentRef<HeroModel>(hero.get()));
    }
    // Roles 1 to 4 match the RoleId values given to the first four heroes below.
    for (int id = 1; id <= 4; ++id) {
      auto role = Keep(ostrel::ScriptableObject::CreateInstance<RoleModel>());
      role->_id = id;
      role->NameKey = "ROLE_" + std::to_string(id) + "_NAME";
      product->Roles.push_back(ContentRef<RoleModel>(role.get()));
    }
    // Fifteen carried items and ten in the group, each with an upgrade the party cannot get:
    // the inventory indicator looks at every one of them.
    auto upgrade = Keep(ostrel::ScriptableObject::CreateInstance<ItemModel>());
    // This one model is the upgrade of all 25 items. It is never added to product->Items, so the
    // product itself does not supply it.
    upgrade->_id = 999;
    // Ids 100 to 124. The record below shares them out without overlap: 100 to 114 to the heroes,
    // 115 to 124 to the group.
    for (int id = 100; id < 125; ++id) {
      auto item = Keep(ostrel::ScriptableObject::CreateInstance<ItemModel>());
      item->_id = id;
      item->UpgradeCost = 1;
      item->Upgrades.push_back(ContentRef<ItemModel>(upgrade.get()));
      product->Items.push_back(ItemQuantity{ContentRef<ItemModel>(item.get()), 1});
    }
    auto campaign = Keep(ostrel::ScriptableObject::CreateInstance<CampaignModel>());
    campaign->_id = 7;
    // The record below marks adventure 1 as completed, 2 as current, and 4 and 5 as alternatives;
    // 3 is in none of these lists.
    for (int id : {1, 2, 3, 4, 5}) {
      auto adventure = Keep(ostrel::ScriptableObject::CreateInstance<AdventureModel>());
      adventure->_id = id;
      campaign->Adventures.push_back(ContentRef<AdventureModel>(adventure.get()));
    }
    db->Campaigns.push_back(ContentRef<CampaignModel>(campaign.get()));
    UserCollectionManager::Initialize(db.get());
    // The product's name is the preference key. The flag is set before LoadUserCollection is
    // called, so that the load runs with the product marked as owned.
    MOSK::Common::MOSKPlayerPrefs::SetBool(product->name(), true);
    UserCollectionManager::LoadUserCollection();
    data = ostrel::GameObject::Create("GameData")->AddComponent<GameData>();
    record = std::make_shared<SerializedGame>();
    record->CampaignId = 7;
    record->CurrentAdventureId = 2;
    record->CompletedAdventureIds = {1};
    record->AlternativeAdventureIds = {4, 5};
    for (int i = 0; i < 5; ++i) {
      record->HeroInfo.emplace_back(i + 1);
      // Heroes 1 to 4 get roles 1 to 4; the fifth gets -1, which is the id of no role made here.
      record->HeroInfo.back().RoleId = i < 4 ? i + 1 : -1;
      record->HeroInfo.back().AvailableXP = {SerializedRole(1, 3), SerializedRole(2, -1)};
      // Three consecutive ids for each hero: i = 0 gives 100, 101, 102 and i = 4 gives 112, 113,
      // 114.
      record->HeroInfo.back().HeroItemIds = {100 + 3 * i, 101 + 3 * i, 102 + 3 * i};
    }
    for (int id = 115; id < 125; ++id) record->ItemIds.push_back(id);
    // The GameData component is created before this call, and the lore is set only after it, on
    // the variables of the bound game.
    GameData::Initialize(record);
    GameData::GlobalVariables()->SetLore(5);
    LevelLoaderScenes::SetCurrent(Scene::Rest);
    ostrel::GameObject* panels = ostrel::GameObject::Create("Panels");
    rest = FrontEndUI::BuildRestPanel(panels);
    map = FrontEndUI::BuildMapPanel(panels);
    // One frame after building, so the panels' first tick is not part of a measurement.
    engine.Tick(0.02f);
  }
  // Detaches the collection manager from db while db and the models are still alive; they are
  // released only after this body has run.
  ~Interlude() { UserCollectionManager::Initialize(nullptr); }
  // Adds a shared owner to models and returns the same pointer. The ContentRefs are made from raw
  // pointers, so this keeps each model alive after the constructor's local variable goes out of
  // scope.
  template <class T>
  std::shared_ptr<T> Keep(std::shared_ptr<T> model) {
    models.push_back(model);
    return model;
  }
  ostrel::Engine engine;
  ostrel::testing::TemporaryPlayerPrefs prefs;
  std::shared_ptr<VARN_Database> db;
  std::vector<std::shared_ptr<ostrel::ScriptableObject>> models;
  GameData* data = nullptr;
  std::shared_ptr<SerializedGame> record;
  UIRestScene* rest = nullptr;
  UIMapScene* map = nullptr;
};

// Checks the fixture before timing: SkipWithError ahead of the loop reports an error and makes the
// loop run zero times, so a wrong setup gives no misleading figure.
void BM_RestSceneResetForFiveHeroes(benchmark::State& state) {
  Interlude t;
  if (t.data->PlayerCount() != 5) state.SkipWithError("the party is not five heroes");
  // Index 4 is the fifth hero, who should carry items 112 to 114. The upgrade check must answer
  // false, because a single upgradable item could end the search early.
  if (t.data->GetHeroItems(4)->size() != 3 || t.rest->IsAnyItemUpgradable())
    state.SkipWithError("the indicator would not look at every item");
  for (auto _ : state) {
    t.rest->ResetScene();
    // The reveal it starts plays out untimed.
    state.PauseTiming();
    // Four frames of 0.5 s pass 2 s to the engine, so the next ResetScene does not start in the
    // middle of a reveal.
    for (int i = 0; i < 4; ++i) t.engine.Tick(0.5f);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_RestSceneResetForFiveHeroes)->Unit(benchmark::kMicrosecond);

void BM_MapSceneLoadWithTwoAlternatives(benchmark::State& state) {
  Interlude t;
  // A first load outside the loop lets the result be checked; the loop then times loading again
  // over a map that is already filled. Three adventures fit the current one, 2, plus alternatives
  // 4 and 5.
  t.map->Load(true);
  if (t.map->Adventures().size() != 3) state.SkipWithError("the map does not offer three adventures");
  for (auto _ : state) t.map->Load(true);
}
BENCHMARK(BM_MapSceneLoadWithTwoAlternatives)->Unit(benchmark::kMicrosecond);

}  // namespace
