#include "app/scenes.h"

#include "app/online_gate_services.h"

#include "platform/engine/core/application.h"
#include "platform/engine/core/debug.h"
#include "platform/engine/core/engine.h"
#include "platform/engine/io/object_template.h"
#include "platform/engine/core/scene.h"
#include "platform/engine/core/transform.h"
#include "platform/engine/text/utf.h"
#include "game_ui/interface_scene.h"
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
#include "scenario/startup_services.h"
#include "platform/engine/io/json_utility.h"
#include "platform/graphs/fsm_component.h"
#include "platform/canvas/event_system.h"
#include "platform/engine/world/input.h"
#include "online/avatar_manager.h"
#include "online/network_parameters.h"
#include "online/online_services.h"
#include "online/varn_cloud_save_controller.h"
#include "sdk/core/core_application.h"
#include "sdk/ui/community_hub.h"
#include "sdk/ui/community_hub_skin.h"
#include "sdk/ui/interface_services.h"
#include "sdk/ui/navigation.h"
#include "sdk/ui/sso_manager.h"
#include "sdk/ui/status_toast.h"
#include "startup/services.h"
#include "startup/start_scene.h"
#include "frontend/cloud_sync_dialogs.h"
#include "frontend/widget_sso_manager.h"
#include "frontend/frontend_ui.h"
#include "frontend/map_room_visuals.h"
#include "frontend/map_scene.h"
#include "frontend/rest_scene.h"
#include "game_ui/ui_game.h"
#include "platform/engine/core/component.h"
#include "foundation/widgets/titlescreen_visuals.h"
#include "platform/engine/world/animation.h"
#include "platform/engine/world/camera.h"
#include "platform/engine/world/render.h"
#include "platform/engine/io/scriptable_object.h"
#include "platform/engine/world/texture.h"
#include <cmath>
#include <memory>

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
  // The cloud save, like the session, lives for the run: the save routine's
  // per-slot sync and the front end's menus reach it.
  if (!MOSK::Common::SingletonBehaviour<MOSK::Core::CloudSave::CloudSaveController>::IsInitialized()) {
    ostrel::GameObject* cloud = ostrel::GameObject::Create("CloudSaveController");
    ostrel::Object::DontDestroyOnLoad(cloud);
    cloud->AddComponent<MOSK::VARN::CloudSave::VarnCloudSaveController>();
  }
  // The SDK's shell, once for the run as well, on the online services and
  // the shipped network settings (an empty REST host keeps it offline).
  if (!KelvaneNet::Foundation::CoreApplication::HasInstance()) {
    KelvaneNet::Foundation::SdkServices::SetOnlineServices(&KelvaneNet::Network::OnlineServices::Instance());
    KelvaneNet::Foundation::CoreApplicationOptions shell;
    shell.debugToolsParameters = KelvaneNet::Foundation::LoadDebugToolsParameters();
    shell.networkParameters = KelvaneNet::Network::NetworkParameters::Load();
    // The shipped skin of the SDK's pop-ups (without one the shell falls back to it with a warning).
    ostrel::DataAssetRegistry::Register<KelvaneNet::Foundation::InterfaceSkin>();
    shell.interfaceSkin = ostrel::Resources::Load<KelvaneNet::Foundation::InterfaceSkin>("InterfaceDefaultSkin");
    shell.addCompanions = [](ostrel::GameObject* go) {
      go->AddComponent<KelvaneNet::Utils::AvatarManager>();
      // Launched on demand: the online-status gates and the debug pages, in the
      // shipped skin (without one the hub falls back to it with a warning).
      auto* launcher = go->AddComponent<KelvaneNet::UserInterface::CommunityHubLauncher>();
      KelvaneNet::UserInterface::CommunityHubSkin::RegisterDataAsset();
      ostrel::RegisterTextureResourceLoader();  // the skin's icons
      if (auto skin = ostrel::Resources::Load<KelvaneNet::UserInterface::CommunityHubSkin>(
              KelvaneNet::UserInterface::kCommunityHubDefaultSkin))
        launcher->communityHubSkin = ostrel::Instantiate(*skin);
    };
    KelvaneNet::Foundation::BuildCoreApplication(shell);
  }
  // The canvas dispatcher of the SDK's pop-ups, which outlive scenes; after
  // the shell, so the navigation's upkeep runs before the dispatcher's frame.
  if (ostrel::FindObjectsOfType<ostrel::canvas::EventSystem>(true).empty()) {
    ostrel::GameObject* events = ostrel::GameObject::Create("EventSystem");
    ostrel::Object::DontDestroyOnLoad(events);
    events->AddComponent<ostrel::canvas::EventSystem>();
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
  // The start-up routine's launch scene and save upgrade come from the scenario runtime.
  MOSK::VARN::StartupServices::SetScenario(&MOSK::VARN::ScenarioStartupServices::Instance());
  // The account connector signs in through the community hub's gates.
  MOSK::VARN::StartupServices::SetSdk(&varn::HubSdkServices::Instance());
  // A status monitor shows the service status in a toast at the top centre.
  KelvaneNet::Network::OnlineServicesRegistry::SetStatusToaster(&KelvaneNet::UserInterface::StatusToaster::Instance());
  MOSK::VARN::BuildStartScene(&scene);
}

// The game scene receives the adventure's object; the interface's board
// pieces (the highlights' pools) go with it.
void BuildEmpty(ostrel::Scene& scene) { MOSK::VARN::BuildGameSceneInterface(scene); }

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

// The rest scenery: a camera over the forest and the dungeon camps.
void BuildRestLocations(ostrel::Scene&) { MOSK::VARN::RestAreaVisuals::Build(); }

// The map room from its template; without it a bare room (no map, its
// camera rig only) keeps the scene moves working.
void BuildMapRoom(ostrel::Scene&) {
  if (InstantiateTemplate(MOSK::VARN::MapRoomVisuals::kTemplatePath) != nullptr) return;
  ostrel::GameObject* root = ostrel::GameObject::Create("MapRoomVisuals");
  ostrel::DeferredAwakeScope defer;
  auto* room = root->AddComponent<MOSK::VARN::MapRoomVisuals>();
  room->MapParentObject = Child(root, "MapParent");
  room->MapCameraParentObject = Child(root, "MapCameraParent");
}

// The title screen's backdrop: an orthographic camera over a painted dusk
// sky and hills, with the animator the title menu stops while dialogs show.
void BuildTitlescreen(ostrel::Scene&) {
  ostrel::GameObject* root = ostrel::GameObject::Create("TitlescreenVisuals");
  ostrel::DeferredAwakeScope defer;
  root->AddComponent<MOSK::Common::TitlescreenVisuals>();
  root->AddComponent<ostrel::Animator>();
  ostrel::GameObject* cam = Child(root, "TitleCamera");
  cam->transform()->SetPosition(ostrel::Vector3(0, 0, -10));
  auto* camera = cam->AddComponent<ostrel::Camera>();
  camera->SetOrthographic(true);
  camera->SetOrthographicSize(3.6f);
  camera->SetClearFlags(ostrel::CameraClearFlags::SolidColor);
  camera->SetBackgroundColor(ostrel::Color(0.07f, 0.06f, 0.09f, 1.0f));
  camera->SetCullingMask(1 << 0);
  ostrel::GameObject* backdrop = Child(root, "Backdrop");
  auto* sprite = backdrop->AddComponent<ostrel::SpriteRenderer>();
  sprite->SetSprite(TitleBackdropSprite());
}

// Serves the start-up as its front end while the interface root lives.
class FrontEndHost : public ostrel::Behaviour {
 protected:
  void Awake() override { provider_ = std::make_unique<MOSK::VARN::FrontEndStartupProvider>(); }
  void OnDestroy() override { provider_.reset(); }

 private:
  std::unique_ptr<MOSK::VARN::FrontEndStartupProvider> provider_;
};

// The interface of every scene, built once and kept across the scene moves:
// the display's root with its camera, popups, panels, cover and input
// blocker, the front end's title screen in its title panel.
void BuildUI(ostrel::Scene& scene) {
  MOSK::VARN::BuildUIScene(scene);
  MOSK::VARN::UI_Game* hud = MOSK::VARN::UI_Game::Instance();
  if (hud == nullptr || !hud->PanelTitlescreen) {
    ostrel::Debug::LogError("The interface root was not built; the title screen has no place");
    return;
  }
  hud->gameObject()->AddComponent<FrontEndHost>();
  MOSK::VARN::UIOptionsPage* options = MOSK::VARN::FrontEndUI::BuildOptionsPage(hud->gameObject());
  MOSK::VARN::FrontEndUI::BuildTitlescreenPanel(hud->PanelTitlescreen.get(), options);
  MOSK::VARN::CloudSyncTemplate::Install(hud);
  KelvaneNet::UserInterface::SSO::BuildWidgetSSOManager(hud->PanelTitlescreen.get());
  if (hud->PanelMapScene) MOSK::VARN::FrontEndUI::BuildMapPanel(hud->PanelMapScene.get());
  if (hud->PanelRestScene) MOSK::VARN::FrontEndUI::BuildRestPanel(hud->PanelRestScene.get());
}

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
  // The SDK interface's services before the shell is built, and the input
  // map its navigation reads (the default map plus Tab, Shift, Previous,
  // Next and Edit).
  KelvaneNet::UserInterface::InstallSdkInterfaceServices();
  // The gate's e-mail prompt is the SDK's pop-up; its sign-in handler stays
  // the application's own dialog.
  KelvaneNet::UserInterface::SSO::InstallUpdateEmailPrompt();
  varn::InstallOnlineGateServices();
  ostrel::Input::SetAxes(KelvaneNet::UserInterface::NavigationInputAxes());
  // Board templates (tiles, nodes, token pools) name the map's components.
  MOSK::VARN::RegisterMapComponents();
  MOSK::VARN::Battleboard::RegisterBattleboardComponents();
  MOSK::VARN::RegisterMapRoomComponents();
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

std::shared_ptr<ostrel::Sprite> TitleBackdropSprite() {
  // 128 x 72 texels over the camera's 12.8 x 7.2 units: a dusk gradient, two hill lines.
  constexpr int kW = 128, kH = 72;
  auto texture = std::make_shared<ostrel::Texture2D>(kW, kH, ostrel::TextureFormat::RGBA32, false);
  std::vector<ostrel::Color32> px(static_cast<size_t>(kW) * kH);
  for (int y = 0; y < kH; ++y) {
    const float v = static_cast<float>(y) / (kH - 1);  // 0 at the bottom
    for (int x = 0; x < kW; ++x) {
      const float u = static_cast<float>(x) / (kW - 1);
      const float far = 0.30f + 0.08f * std::sin(u * 9.0f) + 0.05f * std::sin(u * 23.0f + 1.0f);
      const float near = 0.16f + 0.06f * std::sin(u * 5.0f + 2.0f) + 0.03f * std::sin(u * 17.0f);
      ostrel::Color c(0.16f + 0.30f * v, 0.10f + 0.16f * v, 0.14f + 0.18f * v, 1.0f);
      if (v < far) c = ostrel::Color(0.12f, 0.10f, 0.13f, 1.0f);
      if (v < near) c = ostrel::Color(0.07f, 0.06f, 0.08f, 1.0f);
      px[static_cast<size_t>(y) * kW + x] = ostrel::Color32(c);
    }
  }
  texture->SetPixels32(px);
  texture->Apply(false);
  return ostrel::Sprite::Create(texture, ostrel::Rect(0, 0, kW, kH), ostrel::Vector2(0.5f, 0.5f), 10.0f);
}

}  // namespace varn
