#include "app/scenes.h"

#include "platform/engine/application.h"
#include "platform/engine/debug.h"
#include "platform/engine/engine.h"
#include "platform/engine/scene.h"
#include "map/tokens.h"
#include "scenario/game_controller.h"
#include "scenario/game_data.h"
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

void BuildStart(ostrel::Scene& scene) {
  ostrel::GameObject* root = ostrel::GameObject::Create("Application");
  root->AddComponent<StartupLog>();
  // The session lives for the whole run; a reloaded "Start" (Retry) keeps it.
  if (!MOSK::VARN::GameData::IsInitialized()) {
    ostrel::GameObject* session = ostrel::GameObject::Create("GameData");
    ostrel::Object::DontDestroyOnLoad(session);
    session->AddComponent<MOSK::VARN::GameData>();
  }
  // The SDK's shell, once for the run as well. Until the online services
  // supply NetworkParameters its initialisation stops after installing the
  // key-value store.
  if (!KelvaneNet::Foundation::CoreApplication::HasInstance()) {
    KelvaneNet::Foundation::CoreApplicationOptions shell;
    shell.debugToolsParameters = KelvaneNet::Foundation::LoadDebugToolsParameters();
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
  }
  MOSK::VARN::BuildStartScene(&scene);
}

// Stand-ins until the interface and the front end register their scenes.
void BuildEmpty(ostrel::Scene&) {}

}  // namespace

void RegisterScenes() {
  ostrel::SceneRegistry::Register(kStartScene, BuildStart, 0);
  for (const char* name : {"UI", "MapRoom", "Titlescreen"}) {
    if (!ostrel::SceneRegistry::Contains(name)) ostrel::SceneRegistry::Register(name, BuildEmpty);
  }
}

}  // namespace varn
