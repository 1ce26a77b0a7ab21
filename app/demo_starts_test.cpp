// Each shipped demo adventure starts: its game scene is built from data/ with
// seed 7, and its setup runs to the first point where the players must act,
// with no error line on the way.

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "actions/registration.h"
#include "app/scenes.h"
#include "content/content_loader.h"
#include "content/user_collection.h"
#include "foundation/moskplayerprefs.h"
#include "map/services.h"
#include "platform/engine/core/application.h"
#include "platform/engine/core/game_object.h"
#include "platform/engine/core/scene.h"
#include "platform/graphs/fsm.h"
#include "platform/graphs/fsm_component.h"
#include "platform/widgets/localization.h"
#include "scenario/game_scene_testing.h"
#include "scenario/level_loader.h"
#include "startup/services.h"
#include "varn/source_root.h"

namespace varn {
namespace {

using namespace MOSK::VARN;
namespace fs = std::filesystem;

const fs::path kData = fs::path(VARN_SOURCE_ROOT) / "data";

std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string ErrorText(const ostrel::LogCapture& log) {
  std::string out;
  for (const auto& e : log.entries())
    if (e.type == ostrel::LogType::Error || e.type == ostrel::LogType::Exception) out += e.message + "\n";
  return out;
}

// One demo adventure: its campaign, the adventure, the string table of the
// campaign's code, and the text of the first message the players answer.
struct DemoStart {
  const char* name;
  int campaignId;
  int adventureId;
  const char* table;
  const char* firstMessageKey;
};

void PrintTo(const DemoStart& start, std::ostream* os) { *os << start.name; }

const DemoStart kStarts[] = {
    {"the tutorial", 10, 10, "LANTERN/LANTERN_en.csv", "LANTERN_TUT_WELCOME"},
};

class DemoStartsTest : public ::testing::TestWithParam<DemoStart> {
 protected:
  void SetUp() override {
    ostrel::Application::SetDataPath(kData.string());
    MOSK::VARN::Actions::RegisterActions();  // as the program's start does
    RegisterScenes();
  }
  void TearDown() override {
    ostrel::Application::SetDataPath("");
    FrontEndServices::ResetWarnings();
    UserCollectionManager::Clear();
  }
};

TEST_P(DemoStartsTest, SetupRunsToTheFirstDecisionWithoutAnError) {
  const DemoStart& start = GetParam();
  MOSK::VARN::testing::GameSceneFixture f;
  std::shared_ptr<ContentSet> content = ContentSet::Load("content");
  content->MakeCurrent();
  UserCollectionManager::Initialize(content->database());
  for (const auto& product : UserCollectionManager::GetProducts(false, true))
    if (product) MOSK::Common::MOSKPlayerPrefs::SetBool(product->name(), true);
  UserCollectionManager::LoadUserCollection();
  ostrel::ui::Localization::LoadCSV(ReadText(kData / "localization/Main/Main_en.csv"), false, false);
  ostrel::ui::Localization::LoadCSV(ReadText(kData / "localization" / start.table), true, false);
  RegisterScenes();  // the fixture's session took the save services; the start scene installs them
  MapServices::SetSaves(&SaveGameMapServices::Instance());

  CampaignModel* campaign = UserCollectionManager::GetCampaign(start.campaignId, false);
  AdventureModel* adventure = UserCollectionManager::GetAdventure(start.adventureId, false);
  ASSERT_NE(campaign, nullptr) << start.name;
  ASSERT_NE(adventure, nullptr) << start.name;
  f.record->CampaignId = start.campaignId;
  f.record->CurrentAdventureId = start.adventureId;

  ostrel::GameObject* loaderObject = ostrel::GameObject::Create("LevelLoader");
  auto* loader = loaderObject->AddComponent<LevelLoader>();
  loader->SeedSource = [] { return 7; };
  bool loaded = false;
  loader->StartCoroutine([](LevelLoader* l, std::shared_ptr<SerializedGame> r, AdventureModel* m, bool* d) -> ostrel::Routine {
    ostrel::Routine load = l->CoroutineLoadGameScene(r, m, l->NextSeed());
    co_await std::move(load);
    *d = true;
  }(loader, f.record, adventure, &loaded));

  // The first decision: a popup holds a message that only the players can
  // answer (the fakes answer nothing unless told).
  auto deciding = [&] {
    for (MOSK::VARN::testing::FakeMessagePopup* popup : {f.ui->main(), f.ui->tutorial()})
      if (popup != nullptr && popup->IsShowingMessage()) return true;
    return false;
  };
  f.RunUntil([&] { return loaded && deciding(); }, 20000, 0.05f);
  ASSERT_TRUE(loaded) << start.name;
  ASSERT_FALSE(loader->LastLoadFailed()) << start.name << "\n" << ErrorText(f.log);
  EXPECT_TRUE(deciding()) << start.name << ": setup ended without a decision";
  EXPECT_EQ(f.record->LastUsedSeed, 7);
  ASSERT_NE(f.controller->CurrentAdventure(), nullptr);
  EXPECT_EQ(f.controller->CurrentAdventure()->ModelId(), start.adventureId);
  EXPECT_TRUE(f.controller->CurrentAdventure()->IsRunningSetup()) << "the decision comes within the setup";
  // The message is the first one authored, in its English text.
  const std::string text = ostrel::ui::Localization::Get(start.firstMessageKey);
  ASSERT_NE(text, start.firstMessageKey) << "the key is in no table";
  bool shown = false;
  for (const std::string& line : f.Calls())
    if (line.find(text) != std::string::npos) shown = true;
  EXPECT_TRUE(shown) << start.name << ": \"" << text << "\" was not shown";
  EXPECT_EQ(ErrorText(f.log), "") << start.name;

  ostrel::SceneManager::UnloadSceneAsync("Tiles");
  ostrel::SceneManager::UnloadSceneAsync("Empty");
  f.engine.TickFrames(3, 0.02f);
  ostrel::Object::DestroyImmediate(loaderObject);
}

INSTANTIATE_TEST_SUITE_P(Demo, DemoStartsTest, ::testing::ValuesIn(kStarts),
                         [](const ::testing::TestParamInfo<DemoStart>& info) {
                           std::string name;
                           for (const char* c = info.param.name; *c != '\0'; ++c)
                             if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
                           return name;
                         });

}  // namespace
}  // namespace varn
