#pragma once
// The first scene, "Start": the application object (downloader, the two
// bundle loaders and the content database) and the loading screen.

#include <memory>

#include "platform/engine/core/scene.h"

namespace MOSK::VARN {

class ContentSet;
class PersistentGameObject;
class VARN_Database;

// The application object on a new scene object, its fields set before it
// wakes: AssetsDownloader, AssetLoaderRemote (writable folder) and
// AssetLoaderStreamingAssets (read-only folder).
PersistentGameObject* CreatePersistentGameObject(VARN_Database* database, ostrel::Scene* scene = nullptr);

// Builds the "Start" scene. The content database is read from data/content
// once per run and shared by every application object of the run.
void BuildStartScene(ostrel::Scene* scene);
std::shared_ptr<ContentSet> StartContent();

}  // namespace MOSK::VARN
