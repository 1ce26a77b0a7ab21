/*
 * Moves the game between title screen, campaign map, rest area and adventure by loading and
 * unloading scenes in coroutines. The public transitions only start a coroutine, which covers the
 * screen, swaps the scenes, binds or saves the session and uncovers again. CoroutineLoadGameScene
 * builds a new adventure and CoroutineHotload resumes a saved one; both get the adventure object
 * from CoroutineLoadAdventure. A load that cannot go on ends in CoroutineFailToTitlescreen, which
 * sets _lastLoadFailed so that callers stop. The loader may be destroyed during a wait, so its
 * coroutines keep a Ref to it and test that before going on.
 */
#include "scenario/level_loader.h"

#include "content/models.h"
#include "content/user_collection.h"
#include "foundation/moskdebug.h"
#include "foundation/mosktools.h"
#include "map/section.h"
#include "map/map_tile_manager.h"
#include "map/tile_bucket.h"
#include "map/tokens.h"
#include "platform/engine/core/debug.h"
#include "platform/engine/text/format.h"
#include "platform/engine/io/object_template.h"
#include "platform/engine/io/resources.h"
#include "platform/widgets/localization.h"
#include "scenario/adventure.h"
#include "scenario/battleboard.h"
#include "scenario/game_controller.h"
#include "scenario/game_data.h"
#include "scenario/game_fsm_variables.h"
#include "scenario/game_serializer.h"
#include "scenario/master_message_cache.h"
#include "scenario/save_load_utility.h"
#include "scenario/save_records.h"
#include "scenario/scene_capture.h"
#include "scenario/services.h"

namespace MOSK::VARN {

// Scene values and asset names differ: Game is the scene "Empty" and Rest is "RestLocations".
// Values without a case, such as Loading, give no name; IsSceneLoaded then answers false,
// UnloadScene does nothing and loading logs an error.
std::optional<std::string> LevelLoaderScenes::GetSceneName(MOSK::VARN::Scene scene) {
  switch (scene) {
    case Scene::Titlescreen: return "Titlescreen";
    case Scene::Rest: return "RestLocations";
    case Scene::Game: return "Empty";
    case Scene::Tiles: return "Tiles";
    case Scene::Battleboard_Forest: return "BattleBoard_Forest";
    case Scene::Battleboard_Rock: return "BattleBoard_Rock";
    case Scene::Battleboard_Town: return "BattleBoard_Town";
    case Scene::Cutscene: return "Cutscene";
    case Scene::MapRoom: return "MapRoom";
    case Scene::BuilderTests: return "BuilderTests";
    default: return std::nullopt;
  }
}

// Skins other than Quarry and Town fall back to the forest, so a board always gets an environment.
MOSK::VARN::Scene LevelLoaderScenes::BattleboardScene(Battleboard::BattleboardSkins skin) {
  if (skin == Battleboard::BattleboardSkins::Quarry) return Scene::Battleboard_Rock;
  if (skin == Battleboard::BattleboardSkins::Town) return Scene::Battleboard_Town;
  return Scene::Battleboard_Forest;
}

bool LevelLoaderScenes::IsSceneLoaded(MOSK::VARN::Scene scene) {
  const auto name = GetSceneName(scene);
  return name && ostrel::SceneManager::IsSceneLoaded(*name);
}

// The unload is started but not awaited, and a scene that is not loaded is passed over. Callers
// can therefore list scenes without knowing which of them are present.
void LevelLoaderScenes::UnloadScene(MOSK::VARN::Scene scene) {
  const auto name = GetSceneName(scene);
  if (name && ostrel::SceneManager::IsSceneLoaded(*name)) ostrel::SceneManager::UnloadSceneAsync(*name);
}

void LevelLoaderScenes::SetActiveScene(MOSK::VARN::Scene scene) {
  const auto name = GetSceneName(scene);
  ostrel::Scene* loaded = name ? ostrel::SceneManager::GetSceneByName(*name) : nullptr;
  if (loaded != nullptr) ostrel::SceneManager::SetActiveScene(loaded);
  else ostrel::Debug::LogError("SetActiveScene: scene " + name.value_or("(none)") + " is not loaded");
  // The current scene is recorded even when the engine had no such scene to activate.
  // GameSerializer decides by the current scene whether there is an adventure registry to hand
  // out.
  s_currentScene = scene;
}

ostrel::Routine LevelLoaderScenes::CoroutineLoadScene(MOSK::VARN::Scene scene, ostrel::LoadSceneMode mode) {
  const auto name = GetSceneName(scene);
  if (!name) {
    ostrel::Debug::LogError("CoroutineLoadScene: the scene has no name: " + std::to_string(static_cast<int>(scene)));
    co_return;
  }
  ostrel::Routine load = CoroutineLoadScene(*name, mode);
  co_await std::move(load);
}

// The name is taken by value, so it lives in the coroutine's frame; a reference could dangle once
// the caller has gone on during the load.
ostrel::Routine LevelLoaderScenes::CoroutineLoadScene(std::string name, ostrel::LoadSceneMode mode) {
  auto op = ostrel::SceneManager::LoadSceneAsync(name, mode);
  if (!op) co_return;  // not registered: logged by the engine
  co_await op;
  auto release = ostrel::Resources::UnloadUnusedAssets();
  if (release) co_await release;
}

void LevelLoader::Initialize() {
  const ostrel::Scene* active = ostrel::SceneManager::GetActiveScene();
  const std::string name = active != nullptr ? active->name() : std::string();
  // Game is the default: a start from a scene with another name, or with no active scene at all,
  // counts as a launch straight into the game.
  MOSK::VARN::Scene launch = Scene::Game;
  if (name == "Titlescreen" || name == "Start") launch = Scene::Titlescreen;
  else if (name == "DemoScene") launch = Scene::DemoScene;
  else if (name == "BuilderTests") launch = Scene::BuilderTests;
  LevelLoaderScenes::SetLaunchScene(launch);
  LevelLoaderScenes::SetCurrent(launch);
}

namespace {

// `restart` plays the cover's tween from its start rather than from where it stands.
ostrel::Routine Fade(bool cover, bool restart = false) {
  // Without an interface the fade ends at once, so the transitions still run to their end when no
  // UI is registered.
  IUIGame* ui = ScenarioServices::UIGame();
  if (ui == nullptr) co_return;
  ostrel::Routine tween = ui->PlaySceneTransition(cover, restart);
  co_await std::move(tween);
}

ostrel::Routine LoadAdditive(MOSK::VARN::Scene scene) {
  ostrel::Routine load = LevelLoaderScenes::CoroutineLoadScene(scene, ostrel::LoadSceneMode::Additive);
  co_await std::move(load);
}

void UnloadGameScenes() {
  for (auto scene : {Scene::Game, Scene::Tiles, Scene::Battleboard_Forest, Scene::Battleboard_Rock,
                     Scene::Battleboard_Town})
    LevelLoaderScenes::UnloadScene(scene);
}

// "Empty" and the adventure's environment: "Tiles" for a tile map, one scene
// per battleboard skin (joined and framed); then the adventure's textures and
// pools, with "Empty" active. A scene already loaded is not loaded twice.
ostrel::Routine LoadAdventureScenes(AdventureModel* adventureModel) {
  co_await LoadAdditive(Scene::Game);
  const AdventureTypes type = adventureModel->Type;
  if (type == AdventureTypes::Normal) {
    if (!LevelLoaderScenes::IsSceneLoaded(Scene::Tiles)) co_await LoadAdditive(Scene::Tiles);
  } else if (type == AdventureTypes::Battleboard) {
    const int boards = adventureModel->GetBattleboardSize();
    // The loop stops at the smaller of the board count and the number of settings: two boards with
    // one setting look at one skin only.
    for (int i = 0; i < boards && i < static_cast<int>(adventureModel->BoardSettings.size()); ++i) {
      const MOSK::VARN::Scene env = LevelLoaderScenes::BattleboardScene(adventureModel->BoardSettings[i].Skin);
      // Two boards with the same skin share one environment scene: two Town boards load
      // "BattleBoard_Town" once, yet the board count passed on below is still 2.
      if (LevelLoaderScenes::IsSceneLoaded(env)) continue;
      co_await LoadAdditive(env);
    }
    // Has to follow the loads, because it finds the boards by their tag in the loaded scenes.
    LevelLoader::InitializeBattleboardEnvironment(boards);
  }
  if (MapTileManager::IsInitialized()) MapTileManager::Instance()->LoadBackgroundTextures(type);
  GameController* gc = GameController::Current();
  if (type == AdventureTypes::Battleboard && gc != nullptr && gc->Tokens3DManager) gc->Tokens3DManager->LoadTerrainPrefabPools();
  // Made active last, so that the adventure instantiated next lands in "Empty" and goes away with
  // it when the game scenes are unloaded.
  LevelLoaderScenes::SetActiveScene(Scene::Game);
}

}  // namespace

// The result of a load, shared between the coroutine that fills it and the one that waits for it.
// The members are Refs, so they turn empty if the object is destroyed during a later wait.
struct LevelLoader::LoadedAdventure {
  ostrel::Ref<ostrel::GameObject> instance;
  ostrel::Ref<Adventure> adventure;
};

namespace {

// Loads the adventure's object template and instantiates it at the origin in
// the active scene, without the clone suffix. *out gets the adventure found in
// it; an instance without one is destroyed and *out stays empty.
ostrel::Routine LoadAdventureObject(AdventureModel* adventureModel, std::shared_ptr<LevelLoader::LoadedAdventure> out) {
  {
    ostrel::Routine prefab = adventureModel->Prefab.LoadAsync();
    co_await std::move(prefab);
  }
  std::shared_ptr<ostrel::ObjectTemplate> original;
  // An asset that the asynchronous load delivered is used first; otherwise the template is loaded
  // directly by its trimmed path. With neither there is no template, and the result stays empty.
  if (adventureModel->Prefab.IsLoaded()) original = adventureModel->Prefab.Asset();
  else if (adventureModel->Prefab.HasPath())
    original = ostrel::ObjectTemplate::Load(RuntimeAssetBase::GetTrimmedPath(adventureModel->Prefab.Path));
  ostrel::GameObject* instance =
      original ? MOSK::Common::MOSKTools::Instantiate(original, ostrel::Vector3::zero, ostrel::Quaternion::identity, true)
               : nullptr;
  Adventure* adventure = instance != nullptr ? instance->GetComponentInChildren<Adventure>(true) : nullptr;
  if (adventure == nullptr && instance != nullptr) {
    // Destroyed here because no one else would hold the instance: the caller sees only the empty
    // result and goes to the title screen.
    ostrel::Object::Destroy(instance);
    instance = nullptr;
  }
  out->instance = instance;
  out->adventure = adventure;
}

std::string MissingTemplateLine(const AdventureModel* adventureModel) {
  return ostrel::Format("LevelLoader: the adventure {0} has no object template with an adventure (\"{1}\")",
                        adventureModel->Id(), adventureModel->Prefab.Path);
}

}  // namespace

// Loads the environment before the object, since the object is created in whichever scene is
// active. On failure this has already gone back to the title screen when it returns, so callers
// only test loaded->adventure and leave.
ostrel::Routine LevelLoader::CoroutineLoadAdventure(AdventureModel* adventureModel,
                                                    std::shared_ptr<LoadedAdventure> loaded) {
  ostrel::Ref<LevelLoader> self(this);
  {
    ostrel::Routine scenes = LoadAdventureScenes(adventureModel);
    co_await std::move(scenes);
  }
  if (!self) co_return;
  {
    ostrel::Routine object = LoadAdventureObject(adventureModel, loaded);
    co_await std::move(object);
  }
  if (!self) co_return;
  if (!loaded->adventure) {
    ostrel::Routine fail = CoroutineFailToTitlescreen(MissingTemplateLine(adventureModel), kErrorMissingTemplate);
    co_await std::move(fail);
  }
}

// Starts an adventure that has no saved progress: scenes and object, fresh variables, session
// binding, map generation, then BeginAdventure. It returns with the screen still covered, and
// uncovering is the caller's task. After each wait the adventure or the loader may be gone, which
// the Refs show.
ostrel::Routine LevelLoader::CoroutineLoadGameScene(std::shared_ptr<SerializedGame> dataModel,
                                                    AdventureModel* adventureModel, int seed) {
  ostrel::Ref<LevelLoader> self(this);
  // Cleared at the start, so a failure of an earlier load does not make the callers stop after
  // this one.
  _lastLoadFailed = false;
  if (adventureModel == nullptr || !dataModel) {
    // Without a record there is no id to report, so the log line names the adventure as -1.
    const int id = dataModel ? dataModel->CurrentAdventureId : -1;
    ostrel::Routine fail = CoroutineFailToTitlescreen(
        ostrel::Format("LevelLoader: the adventure {0} is not in the catalogue", id), kErrorUnknownAdventure);
    co_await std::move(fail);
    co_return;
  }
  const AdventureTypes type = adventureModel->Type;
  auto found = std::make_shared<LoadedAdventure>();
  {
    ostrel::Routine load = CoroutineLoadAdventure(adventureModel, found);
    co_await std::move(load);
  }
  Adventure* adventure = found->adventure.get();
  if (!self || adventure == nullptr) co_return;
  ostrel::GameObject* instance = found->instance.get();
  ostrel::Ref<Adventure> adventureRef(adventure);
  co_await ostrel::NextFrame{};
  if (!self || !adventureRef) co_return;
  GameController* gc = nullptr;

  const int playerCount = static_cast<int>(dataModel->HeroInfo.size());
  if (GameFsmVariables* vars = GameData::GlobalVariables()) vars->ResetGameSceneVariables(playerCount);
  GameData::Initialize(dataModel);
  gc = GameController::Current();
  if (gc != nullptr) {
    gc->SetCurrentAdventure(adventure);
    gc->GameMap = instance->GetComponentInChildren<Map>(true);
  }
  co_await ostrel::WaitForSeconds(0.1f);
  if (!self || !adventureRef) co_return;
  // The adventure's objects enter the scene registry before the adventure begins, since the
  // serializer saves scene data through that registry.
  if (GameSerializer* game = GameData::Game()) game->Adventure.Scene.RegisterAll(adventure->transform());

  // Only tile maps that do not come ready-made are generated; battleboards and pre-generated
  // adventures go straight on to the start.
  if (type == AdventureTypes::Normal && !adventureModel->IsPreGenerated) {
    // The builder gets pointers to lists inside the record. The shared pointer in this coroutine's
    // frame keeps the record alive while the generation runs.
    if (Builders::MapBuilder* builder = adventure->Builder())
      builder->InitializeBuilder(playerCount, &dataModel->UnlockedChainEncounterIds, &dataModel->UsedEncounterIds,
                                 &dataModel->UsedEncounterGroupIds);
    // The requested seed is noted before the first attempt, so the record holds it even when the
    // generation then fails.
    dataModel->LastUsedSeed = seed;
    // A MakeBuildAttempt that is set replaces the real map builder here, while the generation
    // around it stays the same.
    std::shared_ptr<IMapBuildAttempt> attempt =
        MakeBuildAttempt ? MakeBuildAttempt(adventure)
                         : std::make_shared<MapBuilderAttempt>(adventure->Builder(),
                                                               dynamic_cast<TileBucket*>(adventure->CustomTiles.get()));
    auto result = std::make_shared<MapGenerationResult>();
    ostrel::Routine generate = MapGeneration::CoroutineGenerate(attempt, adventureModel->Id(), seed, playerCount, result);
    co_await std::move(generate);
    if (!self) co_return;
    if (!result->Succeeded) {
      ostrel::Routine fail = CoroutineFailToTitlescreen(
          ostrel::Format("LevelLoader: the map of adventure {0} could not be generated after {1} attempts ({2})",
                         adventureModel->Id(), result->Attempts, Builders::BuildErrorCodeName(result->LastError)),
          kErrorMapGeneration);
      co_await std::move(fail);
      co_return;
    }
  }
  // The loading screen may be in full view by now, as on the way from the rest scene, so it is
  // covered before its panel is switched off and the adventure begins.
  co_await Fade(true);
  if (!self || !adventureRef) co_return;
  if (IUIGame* ui = ScenarioServices::UIGame()) ui->SetPanelLoadingScreenActive(false);
  gc = GameController::Current();
  if (gc != nullptr) {
    // The controller is looked up again after the waits and given the adventure once more. For a
    // tile map, the map found by its tag now replaces the one taken from the adventure's children
    // earlier, with null if there is none.
    gc->SetCurrentAdventure(adventure);
    if (type == AdventureTypes::Normal) {
      ostrel::GameObject* mapObject = ostrel::GameObject::FindGameObjectWithTag("GameMap");
      gc->GameMap = mapObject != nullptr ? mapObject->GetComponent<Map>() : nullptr;
    }
  }
  // False marks a new start; the path that resumes a save passes true.
  adventure->BeginAdventure(false);
  co_await ostrel::NextFrame{};
}

// The common way out of a load that cannot go on. It removes the game scenes, ends the session,
// brings up the title screen and its menu, and then shows the message for the key. Both strings
// are taken by value because they are used after waits. It clears the loading state itself, so
// callers must not uncover or finish the transition again.
ostrel::Routine LevelLoader::CoroutineFailToTitlescreen(std::string logLine, std::string messageKey) {
  ostrel::Ref<LevelLoader> self(this);
  _lastLoadFailed = true;
  ostrel::Debug::LogError(logLine);
  UnloadGameScenes();
  if (GameController* gc = GameController::Current()) gc->SetCurrentAdventure(nullptr);
  if (GameData* data = GameData::Current()) {
    // The message cache is reached through the session, so its log is closed before Cleanup ends
    // that session.
    if (MasterMessageCache* cache = data->GetCurrentMessageCache()) cache->CloseLogStream(true);
    MOSK::Common::GlobalVariablesSerializer::RestoreGlobalDefaults();
    data->Cleanup();
  }
  // The map room is the backdrop of the title screen, so it is loaded here unless it is still
  // there from before.
  if (!LevelLoaderScenes::IsSceneLoaded(Scene::MapRoom)) {
    co_await LoadAdditive(Scene::MapRoom);
    if (!self) co_return;
  }
  if (IMapRoomVisuals* room = FrontEndServices::MapRoomOrWarn()) {
    room->MapVisual(false);
    room->SetCameraEffectsEnabled(false);
  }
  if (!LevelLoaderScenes::IsSceneLoaded(Scene::Titlescreen)) {
    co_await LoadAdditive(Scene::Titlescreen);
    if (!self) co_return;
  }
  LevelLoaderScenes::SetActiveScene(Scene::Titlescreen);
  IUIGame* ui = ScenarioServices::UIGame();
  if (ui != nullptr) {
    ui->ResetForScene(Scene::Titlescreen);
    ui->SetInputBlocker(false);
  }
  co_await Fade(false);
  if (!self) co_return;
  if (IStartUpMenu* menu = FrontEndServices::StartUpMenuOrWarn()) menu->Show();
  if (ui != nullptr) ScenarioServices::ShowNormalMessage(ui->MessageDialog(), ostrel::ui::Localization::Get(messageKey), [] {});
  LevelLoaderScenes::SetIsLoading(false);
}

namespace {

// The session's record, or the given one when no session is bound.
std::shared_ptr<SerializedGame> SessionRecord(const std::shared_ptr<SerializedGame>& fallback) {
  GameSerializer* game = GameData::Game();
  return game != nullptr && game->SerializedGame ? game->SerializedGame : fallback;
}

void ShowLoadingScreen(CampaignModel* campaign) {
  IUIGame* ui = ScenarioServices::UIGame();
  if (ui == nullptr) return;
  // A campaign without a picture, or no campaign, sets null, so the picture of an earlier campaign
  // does not stay on the loading screen.
  ui->SetLoadingScreenTexture(campaign != nullptr && campaign->Image.HasPath() ? &campaign->Image : nullptr);
}

// The loading screen lets go of the campaign's picture, and the campaign of its images.
void ReleaseLoadingScreen(CampaignModel* campaign) {
  if (campaign == nullptr) return;
  // The interface drops the texture before the campaign unloads its images; the other way round it
  // would for a moment refer to an unloaded picture.
  if (IUIGame* ui = ScenarioServices::UIGame()) ui->SetLoadingScreenTexture(nullptr);
  campaign->UnloadImages();
}

void ResetInterfaceFor(MOSK::VARN::Scene scene) {
  if (IUIGame* ui = ScenarioServices::UIGame()) ui->ResetForScene(scene);
}

void LoadingMessage(const std::string& key) {
  if (IUIGame* ui = ScenarioServices::UIGame()) ui->SetLoadingScreenMessage(key);
}

RestAreaTypes RestAreaOf(const AdventureModel* adventure) {
  return adventure != nullptr ? adventure->RestAreaType : RestAreaTypes::Forest;
}

// The ending cutscene of a finished campaign: the last extra whose id is the
// session's override, else victory or defeat.
const CutsceneModel* EndingCutscene(const CampaignModel* campaign, bool wasVictory) {
  // The loop does not stop at the first match: with extras 4, 9, 4 and the override 4, the third
  // is taken. Without a session the override is -1. The result can be null, which the caller
  // treats as a campaign with no ending to play.
  const GameData* data = GameData::Current();
  const int overrideId = data != nullptr ? data->OverrideCutsceneId() : -1;
  const CutsceneModel* chosen = nullptr;
  for (const auto& extra : campaign->CutsceneExtras)
    if (extra && extra->Id() == overrideId) chosen = extra.get();
  if (chosen != nullptr) return chosen;
  return wasVictory ? campaign->CutsceneVictory.get() : campaign->CutsceneDefeat.get();
}

}  // namespace

namespace {

void BlockInput(bool on) {
  // The moves' one hold (never destroyed, so no release runs at exit).
  static InputHold* hold = new InputHold();
  // A second "on" keeps the existing hold, and "off" without a hold releases nothing. So on, on,
  // off leaves input free, and the transitions need not balance their calls.
  if (on && !hold->held()) *hold = ScenarioServices::HoldInput();
  else if (!on) hold->Release();
}

void UnlockInterface() {
  if (IUIGame* ui = ScenarioServices::UIGame()) ui->SetIsLocked(false);
}

void SetOn(ostrel::GameObject* go, bool on) {
  if (go != nullptr) go->SetActive(on);
}

}  // namespace

ostrel::Routine LevelLoader::ShowSaveFailed() {
  GameData* data = GameData::Current();
  if (data == nullptr) co_return;
  ostrel::Routine shown = data->CoroutineShowSaveFailed();
  co_await std::move(shown);
}

// Undoes what the calling transition did before it tried to save: the cover, the input hold and
// the loading state. The message comes last, when the player can see and answer it. It works only
// because the callers save before they unload a scene.
ostrel::Routine LevelLoader::CoroutineStayAfterFailedSave() {
  ostrel::Ref<LevelLoader> self(this);
  co_await Fade(false, true);
  if (!self) co_return;
  BlockInput(false);
  LevelLoaderScenes::SetIsLoading(false);
  ostrel::Routine shown = ShowSaveFailed();
  co_await std::move(shown);
}

// Loads both the rest area and the map room whatever the starting scene is, and shows only the one
// asked for. The moves between the two can then switch objects on and off without loading. A
// starting scene other than these two is logged and nothing is loaded.
ostrel::Routine LevelLoader::CoroutineLoadRestScene(RestAreaTypes restAreaType, MOSK::VARN::Scene startingScene) {
  if (startingScene != Scene::Rest && startingScene != Scene::MapRoom) {
    MOSK::Common::MOSKDebug::LogError("Invalid scene type provided.");
    co_return;
  }
  ostrel::Ref<LevelLoader> self(this);
  const bool toMap = startingScene == Scene::MapRoom;
  if (IUIGame* ui = ScenarioServices::UIGame()) ui->ResetForScene(startingScene);
  co_await LoadAdditive(Scene::Rest);
  if (!self) co_return;
  if (IRestAreaVisuals* area = FrontEndServices::RestAreaOrWarn()) {
    area->SetRestAreaType(restAreaType);
    SetOn(area->RestLocationsParent(), !toMap);
  }
  if (LevelLoaderScenes::IsSceneLoaded(Scene::MapRoom)) {
    // The room's scenery restarts: off for a frame, then on with its camera reset.
    if (IMapRoomVisuals* room = FrontEndServices::MapRoomOrWarn()) room->SetRoomActive(false);
    co_await ostrel::NextFrame{};
    if (!self) co_return;
    // The room is asked for again rather than kept, because its provider may have gone during the
    // frame in between.
    if (IMapRoomVisuals* room = FrontEndServices::MapRoomOrWarn()) {
      room->SetRoomActive(true);
      room->ResetCamera();
    }
  } else {
    co_await LoadAdditive(Scene::MapRoom);
    if (!self) co_return;
  }
  if (toMap) {
    if (IUIMapScene* panel = FrontEndServices::UIMapSceneOrWarn()) panel->Load(true);
  } else if (IUIRestScene* panel = FrontEndServices::UIRestSceneOrWarn()) {
    panel->ResetScene();
  }
  GameData* data = GameData::Current();
  SerializedGame* record = data != nullptr ? data->Record() : nullptr;
  if (IMapRoomVisuals* room = FrontEndServices::MapRoomOrWarn()) {
    room->RewindMipMapAnimation("MipMapBias_ZoomIn");
    room->PlayMipMapAnimation("MipMapBias_Idle");
    SetOn(room->MapParent(), toMap);
    room->SetCameraEffectsEnabled(false);
    if (record != nullptr) {
      std::vector<int> sockets;
      // The sockets cover the current adventure and its alternatives: current 12 with alternatives
      // 13 and 14 places 12, 13 and 14.
      MOSK::Common::MOSKTools::AddUniqueItem(sockets, record->CurrentAdventureId);
      MOSK::Common::MOSKTools::AddRangeSafe(&sockets, &record->AlternativeAdventureIds);
      room->PlaceLocationSockets(sockets);
      room->LoadPaths(record->CurrentAdventureId, record->CompletedAdventureIds);
    }
  }
  if (toMap) {
    LevelLoaderScenes::SetActiveScene(Scene::MapRoom);
  } else {
    if (IScenarioAudio* audio = ScenarioServices::Audio()) audio->PlayRestsceneAmbient();
    LevelLoaderScenes::SetActiveScene(Scene::Rest);
  }
  co_await ostrel::NextFrame{};
}

void LevelLoader::GameToRestScene(AdventureModel*) { StartCoroutine(CoroutineGameToRestScene()); }

// Leaves a finished adventure for the campaign map. The save comes after the map room has become
// the current scene, so the record no longer describes a running adventure. A failed save cannot
// bring the game scene back, so this path goes on and reports it at the end.
ostrel::Routine LevelLoader::CoroutineGameToRestScene() {
  ostrel::Ref<LevelLoader> self(this);
  LevelLoaderScenes::SetIsLoading(true);
  BlockInput(true);
  co_await Fade(true, true);
  if (!self) co_return;
  UnlockInterface();
  GameController* gc = GameController::Current();
  // The adventure's objects leave the scene registry before their scenes are unloaded, so the
  // registry does not keep entries for destroyed objects.
  if (gc != nullptr && gc->CurrentAdventure() != nullptr)
    if (GameSerializer* game = GameData::Game()) game->Adventure.Scene.UnregisterAll(gc->CurrentAdventure()->transform());
  UnloadGameScenes();
  GameData* data = GameData::Current();
  if (data != nullptr) data->ResetHeroStatus();
  const SerializedGame* record = data != nullptr ? data->Record() : nullptr;
  const AdventureModel* upcoming = record != nullptr ? UserCollectionManager::GetAdventure(record->CurrentAdventureId, false) : nullptr;
  // The look of the rest area follows the adventure the record names now; if the catalogue does
  // not have it, the forest is used.
  const RestAreaTypes area = RestAreaOf(upcoming);
  if (IScenarioAudio* audio = ScenarioServices::Audio()) audio->PlayMapMusic(area, true, false);
  {
    ostrel::Routine rest = CoroutineLoadRestScene(area, Scene::MapRoom);
    co_await std::move(rest);
  }
  if (!self) co_return;
  bool saved = true;
  if (GameData* saving = GameData::Current()) {
    ostrel::Routine save = saving->CoroutineSave(true, true);
    co_await std::move(save);
    if (!self) co_return;
    // The outcome is kept until after the fade, because a message shown now would be behind the
    // cover.
    saved = saving->LastSaveSucceeded();
  }
  co_await Fade(false, true);
  if (!self) co_return;
  BlockInput(false);
  LevelLoaderScenes::SetIsLoading(false);
  // The game scene is gone; the campaign map keeps the session, and its next
  // save tries again (with the backup this one could not write).
  if (!saved) {
    ostrel::Routine shown = ShowSaveFailed();
    co_await std::move(shown);
  }
}

void LevelLoader::GameToTitlescreenGameOver(CampaignModel* campaignFinished, bool wasVictory) {
  StartCoroutine(CoroutineGameToTitlescreen(true, campaignFinished, wasVictory));
}

void LevelLoader::GameToTitlescreen() { StartCoroutine(CoroutineGameToTitlescreen(false, nullptr, false)); }

// Serves two cases, told apart by campaignFinished. When it is null the player is quitting, so the
// game is saved first and a failed save cancels the move. When it is set the campaign is over: no
// save is made, and its ending cutscene may play before the session is cleaned up.
ostrel::Routine LevelLoader::CoroutineGameToTitlescreen(bool showCutscene, CampaignModel* campaignFinished,
                                                        bool wasVictory) {
  ostrel::Ref<LevelLoader> self(this);
  LevelLoaderScenes::SetIsLoading(true);
  BlockInput(true);
  co_await Fade(true, true);
  if (!self) co_return;
  UnlockInterface();
  if (GameData* saving = GameData::Current(); campaignFinished == nullptr && saving != nullptr) {
    ostrel::Routine save = saving->CoroutineSave(true, false);
    co_await std::move(save);
    if (!self) co_return;
    // Quitting would lose the play since the last save: the game stays.
    if (!saving->LastSaveSucceeded()) {
      ostrel::Routine stay = CoroutineStayAfterFailedSave();
      co_await std::move(stay);
      co_return;
    }
  }
  UnloadGameScenes();
  if (IScenarioAudio* audio = ScenarioServices::Audio()) audio->PlayTitlescreenMusic(true, false);
  GameData* data = GameData::Current();
  if (data != nullptr)
    if (MasterMessageCache* cache = data->GetCurrentMessageCache()) cache->CloseLogStream(true);
  // A campaign without an ending of that kind (a tutorial) goes straight to the title screen.
  const MOSK::Common::CutsceneModel* ending =
      campaignFinished != nullptr && showCutscene ? EndingCutscene(campaignFinished, wasVictory) : nullptr;
  if (campaignFinished != nullptr && showCutscene)
    if (IUIGame* ui = ScenarioServices::UIGame()) ui->SetPanelGameActive(false);
  if (ending != nullptr) {
    // Input is freed for the length of the cutscene, so the player can act on it. The release at
    // the end of this routine then finds nothing to release, which is harmless.
    BlockInput(false);
    ostrel::Routine cutscene = CoroutineTweenCutscene(FrontEndServices::CutsceneControllerOrWarn(), ending,
                                                      campaignFinished->TitleKey, false);
    co_await std::move(cutscene);
    if (!self) co_return;
    // The session is looked up again, since it may have changed while the cutscene played.
    data = GameData::Current();
  }
  // Only here, on the way to the title screen, do the globals go back to their start values.
  MOSK::Common::GlobalVariablesSerializer::RestoreGlobalDefaults();
  // Cleaned up only after the ending was chosen, because the override for the cutscene is read
  // from this session.
  if (data != nullptr) data->Cleanup();
  if (!LevelLoaderScenes::IsSceneLoaded(Scene::MapRoom)) {
    co_await LoadAdditive(Scene::MapRoom);
    if (!self) co_return;
  }
  if (IMapRoomVisuals* room = FrontEndServices::MapRoomOrWarn()) {
    room->MapVisual(false);
    room->SetCameraEffectsEnabled(false);
  }
  co_await LoadAdditive(Scene::Titlescreen);
  if (!self) co_return;
  LevelLoaderScenes::SetActiveScene(Scene::Titlescreen);
  if (IUIGame* ui = ScenarioServices::UIGame()) ui->ResetForScene(Scene::Titlescreen);
  co_await ostrel::NextFrame{};
  if (!self) co_return;
  if (IStartUpMenu* menu = FrontEndServices::StartUpMenuOrWarn()) menu->Show();
  BlockInput(false);
  LevelLoaderScenes::SetIsLoading(false);
}


void LevelLoader::Hotload(std::shared_ptr<SerializedGame> dataModel) {
  StartCoroutine(CoroutineHotload(std::move(dataModel)));
}

// Resumes a saved game from whatever scene is showing. It covers the screen, stops what is
// running, unloads the scenes, checks the record, and only then binds the session and loads the
// saved scene. The old scenes are gone by the time the record is checked, so a refused save can
// only end at the title screen.
ostrel::Routine LevelLoader::CoroutineHotload(std::shared_ptr<SerializedGame> dataModel) {
  ostrel::Ref<LevelLoader> self(this);
  _lastLoadFailed = false;
  LevelLoaderScenes::SetIsLoading(true);
  co_await Fade(true);
  if (!self) co_return;
  CampaignModel* campaign = dataModel ? UserCollectionManager::GetCampaign(dataModel->CampaignId, false) : nullptr;
  ShowLoadingScreen(campaign);
  UnlockInterface();
  if (GameController* gc = GameController::Current()) {
    // The old game is stopped before its scenes go; a setup still in progress would otherwise
    // carry on with objects that are being unloaded.
    gc->ResetGameState();
    Adventure* running = gc->CurrentAdventure();
    if (running != nullptr && running->IsRunningSetup()) running->ForceStopSetup();
  }
  ResetInterfaceFor(Scene::Loading);
  LoadingMessage("UI_LOADING_GAME");
  for (auto scene : {Scene::DemoScene, Scene::Titlescreen, Scene::Tiles, Scene::Battleboard_Forest,
                     Scene::Battleboard_Rock, Scene::Battleboard_Town, Scene::Game, Scene::Rest, Scene::MapRoom})
    LevelLoaderScenes::UnloadScene(scene);
  GameData* data = GameData::Current();
  // The lines of the session being left that no save covered are dropped.
  if (data != nullptr)
    if (MasterMessageCache* cache = data->GetCurrentMessageCache()) cache->CloseLogStream(false);

  // A save naming content this catalogue does not have cannot be resumed.
  AdventureModel* adventure =
      dataModel ? UserCollectionManager::GetAdventure(dataModel->CurrentAdventureId, false) : nullptr;
  if (campaign == nullptr || adventure == nullptr) {
    ReleaseLoadingScreen(campaign);
    const bool noCampaign = campaign == nullptr;
    // Reports the id that was not found. With no record the line names campaign -1; with an
    // unknown campaign 5 it names 5; with a known campaign it names the adventure.
    const int id = !dataModel ? -1 : noCampaign ? dataModel->CampaignId : dataModel->CurrentAdventureId;
    ostrel::Routine fail = CoroutineFailToTitlescreen(
        ostrel::Format("LevelLoader: the {0} {1} of the saved game is not in the catalogue",
                       noCampaign ? "campaign" : "adventure", id),
        noCampaign ? kErrorUnknownCampaign : kErrorUnknownAdventure);
    co_await std::move(fail);
    co_return;
  }

  // Only the rest scene, the campaign map and the game scene are saved; any
  // other value is refused before anything of the slot is touched.
  const MOSK::VARN::Scene saved = dataModel->CurrentScene;
  if (saved != Scene::Rest && saved != Scene::MapRoom && saved != Scene::Game) {
    ReleaseLoadingScreen(campaign);
    // The slot is only for the log line; -2 is passed when no session exists.
    const int slot = data != nullptr ? data->CurrentSaveIndex() : -2;
    ostrel::Routine fail = CoroutineFailToTitlescreen(
        ostrel::Format("Unknown saved scene: {0}: CurrentScene {1}", SaveLoadUtility::GetFilePath(slot, false),
                       static_cast<int>(saved)),
        kErrorUnknownSavedScene);
    co_await std::move(fail);
    co_return;
  }

  // The variables go to their start values before the record is loaded below; a reset after that
  // would wipe the values it restored.
  if (GameFsmVariables* vars = GameData::GlobalVariables())
    vars->ResetAll(static_cast<int>(dataModel->HeroInfo.size()));
  GameData::Initialize(dataModel);
  data = GameData::Current();
  // The log is cut back to what the save covers: lines of a save that never finished go.
  if (data != nullptr && !data->OpenSavedLog(*dataModel))
    ostrel::Debug::LogError("LevelLoader: the message log of slot " + std::to_string(data->CurrentSaveIndex()) +
                            " cannot be opened");

  if (saved == Scene::Rest || saved == Scene::MapRoom) {
    // A save from the campaign map is loaded as Rest as well, since the serializer does the same
    // for both. Which of the two is shown is decided by the saved scene passed to
    // CoroutineLoadRestScene.
    if (data != nullptr) data->Load(dataModel, Scene::Rest);
    const RestAreaTypes area = RestAreaOf(adventure);
    if (IScenarioAudio* audio = ScenarioServices::Audio()) audio->PlayMapMusic(area, false, false);
    {
      ostrel::Routine rest = CoroutineLoadRestScene(area, saved);
      co_await std::move(rest);
    }
    if (!self) co_return;
    co_await ostrel::WaitForSeconds(0.5f);
  } else {
    ostrel::Routine game = CoroutineHotloadGameScene(dataModel, adventure);
    co_await std::move(game);
    // A failed load has already uncovered the title screen and cleared the loading state, so the
    // steps below are left out.
    if (!self || _lastLoadFailed) co_return;
  }
  if (!self) co_return;
  co_await Fade(false);
  if (!self) co_return;
  // The picture is kept until the fade is over, when the loading screen is no longer needed.
  ReleaseLoadingScreen(campaign);
  LevelLoaderScenes::SetIsLoading(false);
}

// Brings back a saved adventure in an order that matters: the controller gets the adventure, its
// objects are registered, the record is loaded, and then the adventure begins. The serializer
// restores into the registered objects and only while a controller exists. No map is generated and
// no seed is drawn here.
ostrel::Routine LevelLoader::CoroutineHotloadGameScene(std::shared_ptr<SerializedGame> dataModel,
                                                       AdventureModel* adventureModel) {
  ostrel::Ref<LevelLoader> self(this);
  // The engine counts the scenes unloaded above as gone, so "Tiles" and the
  // environments load afresh here instead of vanishing with the old copies.
  auto found = std::make_shared<LoadedAdventure>();
  {
    ostrel::Routine load = CoroutineLoadAdventure(adventureModel, found);
    co_await std::move(load);
  }
  // An empty result means that the load has failed and already gone to the title screen; the
  // caller sees this in _lastLoadFailed.
  if (!self || !found->adventure) co_return;
  co_await ostrel::NextFrame{};
  if (!self || !found->adventure) co_return;
  if (GameController* gc = GameController::Current()) gc->SetCurrentAdventure(found->adventure.get());
  ResetInterfaceFor(Scene::Game);
  co_await ostrel::WaitForSeconds(0.1f);
  if (!self || !found->adventure) co_return;
  if (GameSerializer* game = GameData::Game()) game->Adventure.Scene.RegisterAll(found->adventure->transform());
  if (GameData* data = GameData::Current()) data->Load(dataModel, Scene::Game);
  // True tells the adventure that it resumes a save, so this has to come after the record was
  // loaded.
  found->adventure->BeginAdventure(true);
  co_await ostrel::WaitForSeconds(0.5f);
}

void LevelLoader::TitlescreenToGame(std::shared_ptr<SerializedGame> dataModel, AdventureModel* adventureToLoad,
                                    bool isNew) {
  StartCoroutine(CoroutineTitlescreenToGame(std::move(dataModel), adventureToLoad, isNew));
}

// A game that is not new is handed to CoroutineHotload as a coroutine of its own, and this one
// ends. For a new game the prologue plays first and leaves the screen covered; the loading
// interface is then set up for the build.
ostrel::Routine LevelLoader::CoroutineTitlescreenToGame(std::shared_ptr<SerializedGame> dataModel,
                                                        AdventureModel* adventureToLoad, bool isNew) {
  if (!isNew) {
    StartCoroutine(CoroutineHotload(std::move(dataModel)));
    co_return;
  }
  ostrel::Ref<LevelLoader> self(this);
  LevelLoaderScenes::SetIsLoading(true);
  co_await Fade(true);
  if (!self) co_return;
  CampaignModel* campaign = dataModel ? UserCollectionManager::GetCampaign(dataModel->CampaignId, false) : nullptr;
  ShowLoadingScreen(campaign);
  UnlockInterface();
  LevelLoaderScenes::UnloadScene(Scene::Titlescreen);
  LevelLoaderScenes::UnloadScene(Scene::MapRoom);
  // A tutorial campaign starts straight in its first adventure.
  if (campaign != nullptr && !campaign->HasTutorial) {
    ResetInterfaceFor(Scene::Cutscene);
    ostrel::Routine cutscene = CoroutineTweenCutscene(FrontEndServices::CutsceneControllerOrWarn(),
                                                      campaign->CutscenePrologue.get(), campaign->TitleKey, true);
    co_await std::move(cutscene);
    if (!self) co_return;
  }
  ResetInterfaceFor(Scene::Loading);
  LoadingMessage("UI_LOADING_0");
  {
    // The record bound to the session is preferred to the one passed in, so the build works on the
    // same object that later saves write.
    ostrel::Routine game = CoroutineBuildGameAndUncover(SessionRecord(dataModel), adventureToLoad, campaign);
    co_await std::move(game);
  }
  if (!self || _lastLoadFailed) co_return;
  LevelLoaderScenes::SetIsLoading(false);
}

// Builds the adventure with a new seed and shows it. The campaign's pictures are released on both
// outcomes, after the uncovering on success, so that a failed build does not keep them in memory.
ostrel::Routine LevelLoader::CoroutineBuildGameAndUncover(std::shared_ptr<SerializedGame> record,
                                                          AdventureModel* adventure, CampaignModel* campaign) {
  ostrel::Ref<LevelLoader> self(this);
  {
    ostrel::Routine game = CoroutineLoadGameScene(std::move(record), adventure, NextSeed());
    co_await std::move(game);
  }
  if (!self) co_return;
  // A failed build has gone back to the title screen: nothing to uncover.
  if (!_lastLoadFailed) {
    co_await Fade(false);
    if (!self) co_return;
  }
  ReleaseLoadingScreen(campaign);
}

void LevelLoader::TitlescreenToRestScene(std::shared_ptr<SerializedGame> dataModel, bool isNewCampaign) {
  StartCoroutine(CoroutineTitlescreenToRestScene(std::move(dataModel), isNewCampaign));
}

// A new campaign loads the map and rest scenes before its prologue, so the map is ready under the
// cover when the cutscene ends. A game that is not new goes to CoroutineHotload instead.
ostrel::Routine LevelLoader::CoroutineTitlescreenToRestScene(std::shared_ptr<SerializedGame> dataModel, bool isNew) {
  if (!isNew) {
    StartCoroutine(CoroutineHotload(std::move(dataModel)));
    co_return;
  }
  ostrel::Ref<LevelLoader> self(this);
  LevelLoaderScenes::SetIsLoading(true);
  co_await Fade(true);
  if (!self) co_return;
  UnlockInterface();
  LevelLoaderScenes::UnloadScene(Scene::Titlescreen);
  CampaignModel* campaign = dataModel ? UserCollectionManager::GetCampaign(dataModel->CampaignId, false) : nullptr;
  const AdventureModel* upcoming =
      dataModel ? UserCollectionManager::GetAdventure(dataModel->CurrentAdventureId, false) : nullptr;
  const RestAreaTypes area = RestAreaOf(upcoming);
  {
    ostrel::Routine rest = CoroutineLoadRestScene(area, Scene::MapRoom);
    co_await std::move(rest);
  }
  if (!self) co_return;
  if (campaign != nullptr) {
    ostrel::Routine cutscene = CoroutineTweenCutscene(FrontEndServices::CutsceneControllerOrWarn(),
                                                      campaign->CutscenePrologue.get(), campaign->TitleKey, true);
    co_await std::move(cutscene);
    if (!self) co_return;
  }
  // The cutscene switched the interface to its own scene, so it has to be set back to the map
  // before the screen is uncovered.
  ResetInterfaceFor(Scene::MapRoom);
  if (IScenarioAudio* audio = ScenarioServices::Audio()) audio->PlayMapMusic(area, false, false);
  co_await Fade(false);
  if (!self) co_return;
  LevelLoaderScenes::SetIsLoading(false);
}

void LevelLoader::RestSceneToGame(AdventureModel* adventureToLoad) {
  StartCoroutine(CoroutineRestSceneToGame(adventureToLoad));
}

// Covers the screen twice: once to swap the rest scenes for the loading screen, and again inside
// the build before the adventure appears. Input stays blocked throughout and is freed after a
// successful build.
ostrel::Routine LevelLoader::CoroutineRestSceneToGame(AdventureModel* adventureToLoad) {
  ostrel::Ref<LevelLoader> self(this);
  LevelLoaderScenes::SetIsLoading(true);
  BlockInput(true);
  co_await Fade(true, true);
  if (!self) co_return;
  GameData* data = GameData::Current();
  CampaignModel* campaign = data != nullptr ? data->CurrentCampaign() : nullptr;
  ShowLoadingScreen(campaign);
  UnlockInterface();
  LevelLoaderScenes::UnloadScene(Scene::Rest);
  LevelLoaderScenes::UnloadScene(Scene::MapRoom);
  ResetInterfaceFor(Scene::Loading);
  LoadingMessage("UI_LOADING_0");
  // The loading screen shows while the map is built.
  co_await Fade(false);
  if (!self) co_return;
  {
    // There is no record to fall back on here. Without a session this passes null, and the build
    // then ends at the title screen with adventure -1 in the log.
    ostrel::Routine game = CoroutineBuildGameAndUncover(SessionRecord(nullptr), adventureToLoad, campaign);
    co_await std::move(game);
  }
  if (!self || _lastLoadFailed) co_return;
  BlockInput(false);
  LevelLoaderScenes::SetIsLoading(false);
}

void LevelLoader::RestSceneToTitlescreen() { StartCoroutine(CoroutineRestSceneToTitlescreen()); }

// Saves before anything is unloaded, so that a failed save can leave the player where they are
// with the session intact. Only after a good save is the log closed, the session cleaned up and
// the rest scene removed.
ostrel::Routine LevelLoader::CoroutineRestSceneToTitlescreen() {
  ostrel::Ref<LevelLoader> self(this);
  LevelLoaderScenes::SetIsLoading(true);
  BlockInput(true);
  co_await Fade(true, true);
  if (!self) co_return;
  UnlockInterface();
  if (GameData* data = GameData::Current()) {
    ostrel::Routine save = data->CoroutineSave(true, false);
    co_await std::move(save);
    if (!self) co_return;
    // The session is kept and the rest scene stays; the next save tries again.
    if (!data->LastSaveSucceeded()) {
      ostrel::Routine stay = CoroutineStayAfterFailedSave();
      co_await std::move(stay);
      co_return;
    }
  }
  // The session is looked up again because the save waited. The log is closed first, as the cache
  // is reached through the session.
  if (GameData* data = GameData::Current()) {
    if (MasterMessageCache* cache = data->GetCurrentMessageCache()) cache->CloseLogStream(true);
    data->Cleanup();
  }
  LevelLoaderScenes::UnloadScene(Scene::Rest);
  MOSK::Common::GlobalVariablesSerializer::RestoreGlobalDefaults();
  if (IMapRoomVisuals* room = FrontEndServices::MapRoomOrWarn()) {
    room->MapVisual(false);
    room->SetCameraEffectsEnabled(false);
  }
  if (IScenarioAudio* audio = ScenarioServices::Audio()) audio->PlayTitlescreenMusic(false, true);
  // "MapRoom" stays loaded: the title screen shows in front of it.
  co_await LoadAdditive(Scene::Titlescreen);
  if (!self) co_return;
  ResetInterfaceFor(Scene::Titlescreen);
  LevelLoaderScenes::SetActiveScene(Scene::Titlescreen);
  co_await ostrel::NextFrame{};
  if (!self) co_return;
  if (IStartUpMenu* menu = FrontEndServices::StartUpMenuOrWarn()) menu->Show();
  BlockInput(false);
  LevelLoaderScenes::SetIsLoading(false);
}

void LevelLoader::MapSceneToRestScene() { StartCoroutine(CoroutineMapSceneToRestScene()); }

// Loads nothing, since both scenes have been present from CoroutineLoadRestScene on; it hides the
// map's objects, shows the rest area's and makes that scene active. The loading state is therefore
// not set, and only input is blocked while the screen is covered.
ostrel::Routine LevelLoader::CoroutineMapSceneToRestScene() {
  ostrel::Ref<LevelLoader> self(this);
  BlockInput(true);
  co_await Fade(true);
  if (!self) co_return;
  if (IMapRoomVisuals* room = FrontEndServices::MapRoomOrWarn()) {
    SetOn(room->MapParent(), false);
    SetOn(room->MapCameraParent(), false);
  }
  if (IUIMapScene* panel = FrontEndServices::UIMapSceneOrWarn()) panel->Unload();
  if (IRestAreaVisuals* area = FrontEndServices::RestAreaOrWarn()) SetOn(area->RestLocationsParent(), true);
  ResetInterfaceFor(Scene::Rest);
  if (IUIRestScene* panel = FrontEndServices::UIRestSceneOrWarn()) panel->ResetScene();
  LevelLoaderScenes::SetActiveScene(Scene::Rest);
  if (IScenarioAudio* audio = ScenarioServices::Audio()) audio->PlayRestsceneAmbient();
  co_await Fade(false);
  if (!self) co_return;
  BlockInput(false);
}

void LevelLoader::RestSceneToMapScene() { StartCoroutine(CoroutineRestSceneToMapScene()); }

// The counterpart of the move to the rest area, again by switching objects on and off. The room
// pointer is used several times without a wait in between, so it needs no second lookup.
ostrel::Routine LevelLoader::CoroutineRestSceneToMapScene() {
  ostrel::Ref<LevelLoader> self(this);
  BlockInput(true);
  co_await Fade(true);
  if (!self) co_return;
  if (IRestAreaVisuals* area = FrontEndServices::RestAreaOrWarn()) SetOn(area->RestLocationsParent(), false);
  IMapRoomVisuals* room = FrontEndServices::MapRoomOrWarn();
  if (room != nullptr) {
    SetOn(room->MapParent(), true);
    SetOn(room->MapCameraParent(), true);
  }
  ResetInterfaceFor(Scene::MapRoom);
  // False here, whereas the first load of the rest scenes passes true to the same panel.
  if (IUIMapScene* panel = FrontEndServices::UIMapSceneOrWarn()) panel->Load(false);
  if (room != nullptr) room->ResetCamera();
  LevelLoaderScenes::SetActiveScene(Scene::MapRoom);
  if (IScenarioAudio* audio = ScenarioServices::Audio()) audio->FadeOutRestsceneAmbient(true);
  co_await Fade(false);
  if (!self) co_return;
  BlockInput(false);
}

// Plays a cutscene between two covers: it covers at once, loads, uncovers, plays, covers again and
// unloads. It always leaves the screen covered or as it found it, so the caller has to uncover.
// The cutscene may be null, as for a campaign without a prologue, and is passed on to the
// controller as it is.
ostrel::Routine LevelLoader::CoroutineTweenCutscene(ICutsceneController* controller,
                                                    const MOSK::Common::CutsceneModel* cutscene,
                                                    std::string campaignTitleKey, bool isNew) {
  // Without a cutscene panel there is nothing to play; the screen stays covered.
  if (controller == nullptr) co_return;
  IUIGame* ui = ScenarioServices::UIGame();
  if (ui != nullptr) {
    ui->ResetForScene(Scene::Cutscene);
    ui->CoverSceneTransitionAtOnce();
  }
  controller->SetActive(true);
  {
    ostrel::Routine load = controller->CoroutineLoadCutscene(cutscene, std::move(campaignTitleKey), isNew);
    co_await std::move(load);
  }
  co_await Fade(false, true);
  {
    ostrel::Routine play = controller->CoroutinePlayCutscene();
    co_await std::move(play);
  }
  co_await Fade(true, true);
  controller->Unload();
  controller->SetActive(false);
}

namespace {

// An index beyond the list gives null, which SetOn ignores, so boards with fewer parts need no
// checks of their own.
ostrel::GameObject* At(const std::vector<ostrel::Ref<ostrel::GameObject>>& list, size_t i) {
  return i < list.size() ? list[i].get() : nullptr;
}

void SetAt(std::vector<ostrel::Ref<ostrel::GameObject>>& list, size_t i, ostrel::GameObject* go) {
  // Grows the list just far enough: writing index 1 into a list of one makes it two long, and
  // entries skipped on the way are empty.
  if (list.size() <= i) list.resize(i + 1);
  list[i] = go;
}

}  // namespace

// Fits the frame of the boards to their number and centres the camera. One board shows its own
// right edge. Two boards found as one object show that object's common edge and middle part. Two
// boards found as two objects are joined: the first hides those parts and takes over the second's.
// Without visuals on the first board nothing is changed, the camera included.
void LevelLoader::InitializeBattleboardEnvironment(int boardCount) {
  std::vector<ostrel::GameObject*> boards = ostrel::GameObject::FindGameObjectsWithTag("Battleboard");
  Battleboard::BBVisuals* first = boards.empty() ? nullptr : boards[0]->GetComponent<Battleboard::BBVisuals>();
  const bool joined = boardCount == 2 && boards.size() == 2;
  if (first == nullptr) return;
  SetOn(At(first->RightEdge, 0), boardCount == 1);
  SetOn(At(first->CommonEdges, 1), boardCount == 2 && !joined);
  SetOn(At(first->Modular, 1), boardCount == 2 && !joined);
  Battleboard::BBVisuals* second = joined ? boards[1]->GetComponent<Battleboard::BBVisuals>() : nullptr;
  if (second != nullptr) {
    SetOn(At(second->BoardVisualsParent, 0), false);
    ostrel::GameObject* target = At(first->BoardVisualsParent, 1);
    ostrel::Transform* parent = target != nullptr ? target->transform() : nullptr;
    // The parts to keep move under the first board before the second is destroyed, as children
    // would be destroyed along with it.
    for (ostrel::GameObject* go : {second->FxParent.get(), At(second->CommonEdges, 1), At(second->Modular, 1)})
      if (go != nullptr && parent != nullptr) go->transform()->SetParent(parent, true);
    // The first board's lists now point to the second's parts, so code that works through the
    // first board reaches the whole frame.
    SetAt(first->RightEdge, 1, At(second->RightEdge, 1));
    SetAt(first->CommonEdges, 1, At(second->CommonEdges, 1));
    SetAt(first->Modular, 1, At(second->Modular, 1));
    ostrel::Object::Destroy(boards[1]);
  }
  ostrel::GameObject* quad0 = At(first->BoardQuadParent, 0);
  // The centre is the first board's quad, or the board itself without one. With two quads it is
  // the point halfway between them: x positions 0 and 10 give 5.
  ostrel::Vector3 centre = quad0 != nullptr ? quad0->transform()->position() : first->transform()->position();
  if (boardCount == 2)
    if (ostrel::GameObject* quad1 = At(first->BoardQuadParent, 1))
      centre = (centre + quad1->transform()->position()) * 0.5f;
  GameController* gc = GameController::Current();
  auto* camera = gc != nullptr ? dynamic_cast<ICameraController*>(gc->CameraBattleboard.get()) : nullptr;
  if (camera != nullptr) camera->SnapCameraTo(centre, 0.5f);
}

// These values are static and outlive a loader, so a test that changed them resets them here for
// the next one.
void LevelLoaderScenes::ResetState() {
  s_currentScene = Scene::Titlescreen;
  s_launchScene = Scene::Titlescreen;
  s_isLoading = false;
}

}  // namespace MOSK::VARN
