// The cloud sync's dialog template (data folder, bundles): read and built
// whole into a fresh interface, or refused with nothing kept.
#include <string>

#include "fuzz/fuzz_support.h"
#include "frontend/cloud_sync_dialogs.h"
#include "game_ui/interface_scene.h"
#include "game_ui/ui_game.h"
#include "platform/engine/core/engine.h"
#include "platform/engine/core/game_object.h"
#include "platform/engine/core/scene.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  varn::fuzz::QuietLog();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const ostrel::Json layout = ostrel::Json::parse(varn::fuzz::Text(data, size), nullptr, false);
  if (layout.is_discarded()) return 0;
  ostrel::Engine engine;
  MOSK::VARN::BuildUIScene(*ostrel::SceneManager::GetActiveScene());
  MOSK::VARN::UI_Game* hud = MOSK::VARN::UI_Game::Instance();
  if (hud == nullptr) return 0;
  MOSK::VARN::CloudSyncTemplate::Install(hud, layout);
  engine.Tick(0.02f);
  for (ostrel::GameObject* root : ostrel::SceneManager::GetActiveScene()->GetRootGameObjects())
    ostrel::Object::DestroyImmediate(root);
  return 0;
}
