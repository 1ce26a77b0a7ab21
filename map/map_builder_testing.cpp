/*
 * Sets up a throwaway game world for builder tests and runs map builds to completion inside it.
 * The constructor installs this object's fakes as global services, loads content, then creates a
 * builder from a template. Build hands over the inputs and starts the routine, and RunToEnd
 * supplies the engine ticks that advance it. The destructor takes the fakes out of the global
 * slots again, because those slots hold pointers into this object.
 */
#include "map/map_builder_testing.h"
#include "varn/source_root.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "content/user_collection.h"
#include "platform/engine/core/application.h"
#include "platform/engine/core/game_object.h"
#include "platform/engine/io/object_template.h"
#include "platform/engine/io/player_prefs.h"

namespace MOSK::VARN::testing {

BuilderFixture::BuilderFixture() {
  char dir[] = "/tmp/varn-builder-XXXXXX";
  home = mkdtemp(dir) != nullptr ? dir : "/tmp";
  saves.dir = home + "/saves";
  MapServices::SetSaves(&saves);
  ContentServices::SetGameData(&session);
  ostrel::Application::SetDataPath(std::string(VARN_SOURCE_ROOT) + "/data");
  ostrel::PlayerPrefs::SetFile(home + "/prefs.json");
  Builders::RegisterBuilderComponents();
  // The order matters from here: the content set has to exist before its database can initialize
  // the user collection.
  content = ContentSet::Load("content");
  content->MakeCurrent();
  UserCollectionManager::Initialize(content->database());
  UserCollectionManager::LoadUserCollection();
  bucket = BuildStandardTileBucket();
  MakeBuilder();
}

BuilderFixture::~BuilderFixture() {
  MapServices::SetSaves(nullptr);
  ContentServices::SetGameData(nullptr);
  UserCollectionManager::Clear();
  ostrel::PlayerPrefs::SetFile("");
  ostrel::Application::SetDataPath("");
  std::error_code ec;
  std::filesystem::remove_all(home, ec);
}

Builders::MapBuilder* BuilderFixture::MakeBuilder(const std::string& templatePath) {
  if (builder != nullptr) ostrel::Object::DestroyImmediate(builder->gameObject());
  builder = nullptr;
  std::shared_ptr<ostrel::ObjectTemplate> tmpl = ostrel::ObjectTemplate::Load(templatePath);
  if (!tmpl) return nullptr;
  ostrel::GameObject* go = ostrel::Instantiate(tmpl);
  builder = go->GetComponent<Builders::MapBuilder>();
  return builder;
}

int BuilderFixture::RunToEnd(float frameSeconds, int maxFrames) {
  int frames = 0;
  while (builder->IsBuilding() && frames < maxFrames) {
    engine.Tick(frameSeconds);
    ++frames;
  }
  // These three frames are ticked even when the cap stopped the loop, and the returned count
  // leaves them out.
  for (int i = 0; i < 3; ++i) engine.Tick(frameSeconds);
  return frames;
}

int BuilderFixture::Build(int seed, int players, float timeout, float frameSeconds, int maxFrames) {
  // The fake session reports the same party size that InitializeBuilder receives.
  session.players = players;
  builder->InitializeBuilder(players, &unlocked, &usedEncounters, &usedGroups);
  builder->CreateMap(1, seed, nullptr, timeout);
  return RunToEnd(frameSeconds, maxFrames);
}

std::string BuilderFixture::DumpText() const {
  // A dump that can't be opened reads as an empty string.
  std::ifstream in(saves.dir + "/" + Builders::MapBuilder::kDumpFileName, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace MOSK::VARN::testing
