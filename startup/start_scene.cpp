#include "startup/start_scene.h"

#include "content/content_loader.h"
#include "content/models.h"
#include "platform/engine/core/game_object.h"
#include "startup/assets_downloader.h"
#include "startup/persistent_game_object.h"
#include "startup/ui_startup_process.h"

namespace MOSK::VARN {

PersistentGameObject* CreatePersistentGameObject(VARN_Database* database, ostrel::Scene* scene) {
  auto* object = ostrel::GameObject::Create("PersistentGameObject", scene);
  object->SetActive(false);
  object->AddComponent<AssetsDownloader>();
  auto* remote = object->AddComponent<AssetLoader>();
  remote->LoadLocation = AssetLoader::AssetBundleLoadLocation::StorableDir;
  auto* shipped = object->AddComponent<AssetLoader>();
  shipped->LoadLocation = AssetLoader::AssetBundleLoadLocation::ReadOnlyDir;
  auto* self = object->AddComponent<PersistentGameObject>();
  self->_database = database;
  self->AssetLoaderRemote = remote;
  self->AssetLoaderStreamingAssets = shipped;
  object->SetActive(true);
  return self;
}

std::shared_ptr<ContentSet> StartContent() {
  static std::shared_ptr<ContentSet> content;
  if (!content) {
    RegisterContentTypes();
    content = ContentSet::Load("content");
    if (content) content->MakeCurrent();
  }
  return content;
}

void BuildStartScene(ostrel::Scene* scene) {
  auto content = StartContent();
  UIStartupProcess::Create(scene);
  CreatePersistentGameObject(content ? content->database() : nullptr, scene);
}

}  // namespace MOSK::VARN
