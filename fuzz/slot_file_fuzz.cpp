// The files of a save slot (SavedGameA and SavedGameB): possibly torn, damaged
// or edited by hand. Each input is the slot's main file and its backup; both
// go through the reader and the checks a resumed save passes, the slot
// listing, the restore from the backup, and the map records they hold go to
// the shipped adventure's map builder for its restore.
#include <unistd.h>
#include "varn/source_root.h"

#include <cstdlib>
#include <filesystem>
#include <string>

#include "content/content_loader.h"
#include "content/services.h"
#include "content/user_collection.h"
#include "foundation/moskplayerprefs.h"
#include "fuzz/fuzz_support.h"
#include "map/map_builder.h"
#include "map/services.h"
#include "map/tile_bucket.h"
#include "platform/engine/core/application.h"
#include "platform/engine/core/engine.h"
#include "platform/engine/core/game_object.h"
#include "platform/engine/io/file.h"
#include "platform/engine/io/player_prefs.h"
#include "scenario/save_load_utility.h"
#include "scenario/save_records.h"

namespace {

using namespace MOSK::VARN;
using S = SaveLoadUtility;

class FuzzSaves : public IMapSaves {
 public:
  std::string dir;
  std::string GetSaveGamesDir() const override { return dir; }
  void RestoreFsm(GameNode*, const std::string&) override {}
};

class FuzzSession : public IGameDataServices {
 public:
  bool IsItemAvailable(const ItemModel*) const override { return true; }
  int GetRandomPlayerIndex(bool) override { return 0; }
  int GetPartySize() const override { return 2; }
  const HeroModel* GetPartyHero(int) const override { return nullptr; }
  const RoleModel* GetPartyHeroRole(int) const override { return nullptr; }
};

std::string g_home;
ostrel::Engine* g_engine = nullptr;
FuzzSaves g_saves;
FuzzSession g_session;
std::shared_ptr<ContentSet> g_content;
Builders::MapBuilder* g_builder = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  varn::fuzz::QuietLog();
  char tmpl[] = "/tmp/varn-fuzz-slot-XXXXXX";
  if (::mkdtemp(tmpl) == nullptr) std::abort();
  g_home = tmpl;
  std::atexit([] {
    std::error_code ec;
    std::filesystem::remove_all(g_home, ec);
  });
  g_engine = new ostrel::Engine();
  ostrel::Application::SetDataPath(std::string(VARN_SOURCE_ROOT) + "/data");
  ostrel::Application::SetPersistentDataPath(g_home);
  ostrel::PlayerPrefs::SetFile(g_home + "/prefs.json");
  g_saves.dir = g_home + "/dump";
  MapServices::SetSaves(&g_saves);
  ContentServices::SetGameData(&g_session);
  Builders::RegisterBuilderComponents();
  g_content = ContentSet::Load("content");
  g_content->MakeCurrent();
  UserCollectionManager::Initialize(g_content->database());
  for (const auto& product : UserCollectionManager::GetProducts(false, true))
    if (product) MOSK::Common::MOSKPlayerPrefs::SetBool(product->name(), true);
  UserCollectionManager::LoadUserCollection();
  BuildStandardTileBucket();
  AdventureModel* adventure = UserCollectionManager::GetAdventure(1, false);
  if (adventure == nullptr) std::abort();
  std::shared_ptr<ostrel::ObjectTemplate> tmpl2 = adventure->Prefab.Asset();
  if (!tmpl2) std::abort();
  g_builder = ostrel::Instantiate(tmpl2)->GetComponent<Builders::MapBuilder>();
  if (g_builder == nullptr) std::abort();
  g_builder->InitializeBuilder(2, nullptr, nullptr, nullptr);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text = varn::fuzz::Text(data, size);
  std::error_code ec;
  std::filesystem::remove_all(S::GetSaveGamesDir(), ec);
  std::filesystem::create_directories(S::GetSlotIndexDir(0), ec);
  if (!ostrel::File::WriteAllAtomic(S::GetFilePath(0, false), text)) std::abort();
  if (!ostrel::File::WriteAllAtomic(S::GetFilePath(0, true), text)) std::abort();
  (void)S::GetAllSlotInfos();
  std::shared_ptr<SerializedGame> main = S::LoadSaveGame(0, false);
  (void)S::LoadSaveGame(0, true);
  (void)S::RestoreSlotFromBackup(0);
  if (main) {
    // The map a resume rebuilds from the records.
    const SerializedAdventure& a = main->AdventureData;
    (void)g_builder->RestoreMap(a.Sections, a.Tiles, a.Encounters, nullptr);
    // A record that read writes again and reads back whole.
    if (!ReadSavedGame(WriteSavedGame(*main)).has_value()) __builtin_trap();
  }
  return 0;
}
