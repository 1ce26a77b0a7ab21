#include "app/scenes.h"

#include "platform/engine/core/application.h"
#include "platform/engine/core/debug.h"
#include "platform/engine/core/engine.h"
#include "platform/engine/io/object_template.h"
#include "platform/engine/core/scene.h"
#include "platform/engine/core/transform.h"
#include "platform/engine/text/utf.h"
#include "map/map_tile_manager.h"
#include "map/nodes.h"
#include "map/registration.h"
#include "map/tile_bucket.h"
#include "map/tokens.h"
#include "scenario/battleboard.h"
#include "scenario/game_controller.h"
#include "scenario/game_data.h"
#include "scenario/level_loader.h"
#include "scenario/save_load_utility.h"
#include "scenario/scene_capture.h"
#include "platform/engine/io/json_utility.h"
#include "platform/graphs/fsm_component.h"
#include "online/avatar_manager.h"
#include "online/network_parameters.h"
#include "online/online_services.h"
#include "sdk/core/core_application.h"
#include "startup/start_scene.h"

namespace varn {

namespace {

// Marks the start of the run in the log once the first scene is up.
class StartupLog : public ostrel::Behaviour {
 public:
  void Start() override {
    ostrel::Debug::Log("Start scene loaded: " + ostrel::Application::productName() + " " +
                       ostrel::Application::version());
  }
};

ostrel::GameObject* Child(ostrel::GameObject* parent, const std::string& name, bool active = true) {
  ostrel::GameObject* go = ostrel::GameObject::Create(name);
  go->transform()->SetParent(parent->transform(), false);
  if (!active) go->SetActive(false);
  return go;
}

// A copy of a scene template named as the template's root (no "(Clone)");
// null (logged) when the template is missing or does not load.
ostrel::GameObject* InstantiateTemplate(const std::string& path, ostrel::Transform* parent = nullptr) {
  std::shared_ptr<ostrel::ObjectTemplate> tmpl = ostrel::ObjectTemplate::Load(path);
  if (!tmpl) {
    ostrel::Debug::LogError("Scene template \"" + path + "\" is missing");
    return nullptr;
  }
  ostrel::GameObject* go = ostrel::Instantiate(tmpl, parent);
  constexpr std::string_view kClone = "(Clone)";
  if (go != nullptr && ostrel::EndsWith(go->name(), kClone))
    go->SetName(go->name().substr(0, go->name().size() - kClone.size()));
  return go;
}

// The token pools of the board pieces that tile maps show (encounters,
// exploration, threat and the hexagon tokens), under the long-lived manager.
void GiveTokenPools(MOSK::VARN::Token3DManager* tokens) {
  struct Slot {
    const char* path;
    ostrel::Ref<MOSK::VARN::Token3DPool>* slot;
  };
  for (const Slot& s : {Slot{kCircleTokenPoolTemplate, &tokens->PoolCircleTokens},
                        Slot{kHexagonTokenPoolTemplate, &tokens->PoolHexagonTokens}}) {
    ostrel::GameObject* go = InstantiateTemplate(s.path, tokens->transform());
    auto* pool = go != nullptr ? go->GetComponent<MOSK::VARN::Token3DPool>() : nullptr;
    if (go != nullptr && pool == nullptr)
      ostrel::Debug::LogError(std::string("Token pool template \"") + s.path + "\" has no Token3DPool");
    *s.slot = pool;
  }
}

void BuildStart(ostrel::Scene& scene) {
  ostrel::GameObject* root = ostrel::GameObject::Create("Application");
  root->AddComponent<StartupLog>();
  // The session lives for the whole run; a reloaded "Start" (Retry) keeps it.
  if (!MOSK::VARN::GameData::IsInitialized()) {
    ostrel::GameObject* session = ostrel::GameObject::Create("GameData");
    ostrel::Object::DontDestroyOnLoad(session);
    session->AddComponent<MOSK::VARN::GameData>();
  }
  // The SDK's shell, once for the run as well, on the online services and
  // the shipped network settings (an empty REST host keeps it offline).
  if (!KelvaneNet::Foundation::CoreApplication::HasInstance()) {
    KelvaneNet::Foundation::SdkServices::SetOnlineServices(&KelvaneNet::Network::OnlineServices::Instance());
    KelvaneNet::Foundation::CoreApplicationOptions shell;
    shell.debugToolsParameters = KelvaneNet::Foundation::LoadDebugToolsParameters();
    shell.networkParameters = KelvaneNet::Network::NetworkParameters::Load();
    shell.addCompanions = [](ostrel::GameObject* go) { go->AddComponent<KelvaneNet::Utils::AvatarManager>(); };
    KelvaneNet::Foundation::BuildCoreApplication(shell);
  }
  // The round flow and the board's token manager outlive adventures too.
  if (!MOSK::VARN::GameController::IsInitialized()) {
    ostrel::GameObject* game = ostrel::GameObject::Create("GameController");
    ostrel::Object::DontDestroyOnLoad(game);
    auto* controller = game->AddComponent<MOSK::VARN::GameController>();
    ostrel::GameObject* tokens = ostrel::GameObject::Create("Tokens3DManager");
    tokens->transform()->SetParent(game->transform(), false);
    controller->Tokens3DManager = tokens->AddComponent<MOSK::VARN::Token3DManager>();
    // The terrain pools come with the first battleboard (the scene loader loads them).
    GiveTokenPools(controller->Tokens3DManager.get());
  }
  // The scene moves, once for the run. It takes the launch scene from the
  // active scene's name, which is "Start" while this scene is built.
  if (!MOSK::VARN::LevelLoader::IsInitialized()) {
    ostrel::GameObject* loader = ostrel::GameObject::Create("LevelLoader");
    ostrel::Object::DontDestroyOnLoad(loader);
    loader->AddComponent<MOSK::VARN::LevelLoader>();
  }
  // The build dump and the restore of board nodes' graphs go through the save games.
  MOSK::VARN::MapServices::SetSaves(&SaveGameMapServices::Instance());
  MOSK::VARN::BuildStartScene(&scene);
}

// The game scene receives the adventure's object and nothing else.
void BuildEmpty(ostrel::Scene&) {}

// What a generated or restored tile map needs besides its adventure: the
// bucket of the catalogue's tiles (found by its tag) and the keeper of the
// board's bounds and background.
void BuildTiles(ostrel::Scene&) {
  InstantiateTemplate(kBoardBackgroundTemplate);
  MOSK::VARN::TileBucket* bucket = MOSK::VARN::BuildStandardTileBucket();
  auto* manager = bucket->gameObject()->AddComponent<MOSK::VARN::StandardTileBucketManager>();
  manager->StandardTiles = bucket;
}

// One battleboard environment: its "Battleboard" object and the keeper of
// the boards' bounds (a second environment's keeper steps aside for the first).
ostrel::SceneBuilder BattleboardBuilder(std::string sceneName) {
  return [sceneName](ostrel::Scene&) {
    InstantiateTemplate(kBoardBackgroundTemplate);
    InstantiateTemplate(BattleboardTemplatePath(sceneName));
  };
}

void BuildRestLocations(ostrel::Scene&) {
  ostrel::GameObject* root = ostrel::GameObject::Create("RestAreaVisuals");
  ostrel::DeferredAwakeScope defer;
  auto* scenery = root->AddComponent<RestAreaScenery>();
  ostrel::GameObject* parent = Child(root, "RestLocations");
  scenery->Parent = parent;
  scenery->Forest = Child(parent, "Forest");
  scenery->Dungeon = Child(parent, "Dungeon", false);
}

void BuildMapRoom(ostrel::Scene&) {
  ostrel::GameObject* root = ostrel::GameObject::Create("MapRoomVisuals");
  ostrel::DeferredAwakeScope defer;
  auto* room = root->AddComponent<MapRoomScenery>();
  room->MapParentObject = Child(root, "MapParent");
  ostrel::GameObject* rig = Child(root, "MapCameraParent");
  room->MapCameraParentObject = rig;
  room->CameraEffects = Child(rig, "CameraEffects");
  room->Blur = Child(rig, "Blur", false);
}

void BuildTitlescreen(ostrel::Scene&) {
  ostrel::GameObject* root = ostrel::GameObject::Create("TitlescreenController");
  ostrel::DeferredAwakeScope defer;
  auto* title = root->AddComponent<TitleMenu>();
  title->Menu = Child(root, "StartUpMenu", false);
}

// The interface is the in-game display's own scene; it registers it when it lands.
void BuildUI(ostrel::Scene&) {}

struct SceneEntry {
  std::string name;
  ostrel::SceneBuilder builder;
};

const std::vector<SceneEntry>& Entries() {
  static const std::vector<SceneEntry> entries = {
      {kStartScene, BuildStart},
      {"UI", BuildUI},
      {"Empty", BuildEmpty},
      {"Tiles", BuildTiles},
      {"BattleBoard_Forest", BattleboardBuilder("BattleBoard_Forest")},
      {"BattleBoard_Rock", BattleboardBuilder("BattleBoard_Rock")},
      {"BattleBoard_Town", BattleboardBuilder("BattleBoard_Town")},
      {"RestLocations", BuildRestLocations},
      {"MapRoom", BuildMapRoom},
      {"Titlescreen", BuildTitlescreen},
  };
  return entries;
}

void SetOn(const ostrel::Ref<ostrel::GameObject>& go, bool on) {
  if (go) go->SetActive(on);
}

}  // namespace

std::string BattleboardTemplatePath(const std::string& sceneName) { return "scenes/" + sceneName; }

const std::vector<std::string>& SceneNames() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> out;
    for (const SceneEntry& e : Entries()) out.push_back(e.name);
    return out;
  }();
  return names;
}

void RegisterScenes() {
  ostrel::ObjectTemplate::RegisterResourceLoader();
  // Board templates (tiles, nodes, token pools) name the map's components.
  MOSK::VARN::RegisterMapComponents();
  MOSK::VARN::Battleboard::RegisterBattleboardComponents();
  int index = 0;
  for (const SceneEntry& e : Entries()) {
    if (e.name == kStartScene) ostrel::SceneRegistry::Register(e.name, e.builder, index);
    else if (!ostrel::SceneRegistry::Contains(e.name)) ostrel::SceneRegistry::Register(e.name, e.builder, index);
    ++index;
  }
}

// --- The map's save-game services ---------------------------------------------------

std::string SaveGameMapServices::GetSaveGamesDir() const { return MOSK::VARN::SaveLoadUtility::GetSaveGamesDir(); }

void SaveGameMapServices::RestoreFsm(MOSK::VARN::GameNode* node, const std::string& savedFsmJson) {
  if (node == nullptr) return;
  ostrel::graphs::FsmComponent* graph = node->Fsm();
  if (graph == nullptr) return;
  MOSK::Common::SavedFsm saved;
  std::string error;
  if (!ostrel::JsonUtility::TryFromJsonOverwrite(savedFsmJson, saved, &error)) {
    ostrel::Debug::LogError("The saved graph of node " + node->gameObject()->name() + " does not read: " + error);
    return;
  }
  MOSK::Common::FsmSerializer::RestoreFsm(graph, &saved);
}

SaveGameMapServices& SaveGameMapServices::Instance() {
  static SaveGameMapServices services;
  return services;
}

// --- Scenery of the scenes the front end has not filled yet ------------------------

void MapRoomScenery::Awake() {
  if (MOSK::VARN::FrontEndServices::MapRoom() == nullptr) MOSK::VARN::FrontEndServices::SetMapRoom(this);
}

void MapRoomScenery::OnDestroy() {
  if (MOSK::VARN::FrontEndServices::MapRoom() == this) MOSK::VARN::FrontEndServices::SetMapRoom(nullptr);
}

void MapRoomScenery::SetCameraEffectsEnabled(bool enabled) { SetOn(CameraEffects, enabled); }

void MapRoomScenery::SetBlur(bool enabled) { SetOn(Blur, enabled); }

void MapRoomScenery::LoadPaths(int upcoming, const std::vector<int>& completed) {
  upcomingAdventureId = upcoming;
  completedAdventureIds = completed;
}

void MapRoomScenery::MapVisual(bool show) {
  SetOn(MapParentObject, show);
  SetOn(MapCameraParentObject, show);
}

void RestAreaScenery::Awake() {
  if (MOSK::VARN::FrontEndServices::RestArea() == nullptr) MOSK::VARN::FrontEndServices::SetRestArea(this);
}

void RestAreaScenery::OnDestroy() {
  if (MOSK::VARN::FrontEndServices::RestArea() == this) MOSK::VARN::FrontEndServices::SetRestArea(nullptr);
}

void RestAreaScenery::SetRestAreaType(MOSK::VARN::RestAreaTypes type) {
  SetOn(Forest, type != MOSK::VARN::RestAreaTypes::Dungeon);
  SetOn(Dungeon, type == MOSK::VARN::RestAreaTypes::Dungeon);
}

void TitleMenu::Awake() {
  if (MOSK::VARN::FrontEndServices::StartUpMenu() == nullptr) MOSK::VARN::FrontEndServices::SetStartUpMenu(this);
}

void TitleMenu::OnDestroy() {
  if (MOSK::VARN::FrontEndServices::StartUpMenu() == this) MOSK::VARN::FrontEndServices::SetStartUpMenu(nullptr);
}

void TitleMenu::Show() {
  SetOn(Menu, true);
  ostrel::Debug::Log("Title menu shown");
}

}  // namespace varn
