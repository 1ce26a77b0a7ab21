/*
 * Builds the first scene: it loads the content set, creates the loading screen, then the
 * application object that carries the content database. BuildStartScene takes its content from
 * StartContent, which keeps the set in a static between calls, so scenes built on the same data
 * folder share it.
 */
#include "startup/start_scene.h"

#include "content/content_loader.h"
#include "content/models.h"
#include "platform/engine/core/application.h"
#include "platform/engine/core/game_object.h"
#include "startup/assets_downloader.h"
#include "startup/persistent_game_object.h"
#include "startup/ui_startup_process.h"

#include <string>

namespace MOSK::VARN {

PersistentGameObject* CreatePersistentGameObject(VARN_Database* database, ostrel::Scene* scene) {
  auto* object = ostrel::GameObject::Create("PersistentGameObject", scene);
  object->SetActive(false);
  object->AddComponent<AssetsDownloader>();
  // Both loaders have the same type, so the two pointers kept here, not a component lookup, tell
  // them apart.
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
  static std::string loadedFrom;
  // Once per data folder: a program that runs the application on another folder gets its content.
  const std::string from = ostrel::Application::dataPath();
  // A failed load leaves content null, so the next call tries again even on an unchanged folder.
  if (!content || loadedFrom != from) {
    RegisterContentTypes();
    content = ContentSet::Load("content");
    loadedFrom = from;
    if (content) content->MakeCurrent();
  }
  return content;
}

void BuildStartScene(ostrel::Scene* scene) {
  auto content = StartContent();
  UIStartupProcess::Create(scene);
  // When no content could be loaded the scene is still built, with a null database.
  CreatePersistentGameObject(content ? content->database() : nullptr, scene);
}

}  // namespace MOSK::VARN
