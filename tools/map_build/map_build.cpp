// map-build [--data DIR] [--home DIR] --adventure ID --seed N [--players P]
//           [--timeout S] [--attempts N] [--records FILE] [--template PATH]
//
// Builds an adventure's map headless from the data folder, with the fixture
// products owned, and prints the build's dump entry and the map: a line per
// section, tile (in map order), encounter and pair of connected spaces.
// --attempts runs the game's own retry (the next seed after each failure, a
// longer time limit after each, at most N attempts) and prints the seed that
// built; the default is one attempt. --records writes the map's save records
// as JSON; --template builds from another builder template than the
// adventure's own. --help prints the usage.
// Exit code 0 on success, 1 on a failed build (code and message printed),
// 2 on bad use.

#include <stdlib.h>
#include "varn/source_root.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "content/content_loader.h"
#include "content/runtime_asset.h"
#include "content/services.h"
#include "content/user_collection.h"
#include "foundation/moskplayerprefs.h"
#include "foundation/version.h"
#include "map/map_builder.h"
#include "map/map_records.h"
#include "map/services.h"
#include "map/tile_bucket.h"
#include "scenario/map_generation.h"
#include "platform/engine/core/application.h"
#include "platform/engine/core/engine.h"
#include "platform/engine/core/game_object.h"
#include "platform/engine/io/json_utility.h"
#include "platform/engine/io/object_template.h"
#include "platform/engine/io/player_prefs.h"

namespace fs = std::filesystem;
using namespace MOSK::VARN;

namespace {

class ToolSaves : public IMapSaves {
 public:
  std::string dir;
  std::string GetSaveGamesDir() const override { return dir; }
  void RestoreFsm(GameNode*, const std::string&) override {}
};

// The party of a headless build: its size, every item still available.
class ToolSession : public IGameDataServices {
 public:
  int players = 1;
  bool IsItemAvailable(const ItemModel*) const override { return true; }
  int GetRandomPlayerIndex(bool) override { return 0; }
  int GetPartySize() const override { return players; }
  const HeroModel* GetPartyHero(int) const override { return nullptr; }
  const RoleModel* GetPartyHeroRole(int) const override { return nullptr; }
};

constexpr const char* kUsage =
    "usage: map-build [--data DIR] [--home DIR] --adventure ID --seed N [--players P] [--timeout S]"
    " [--attempts N] [--records FILE] [--template PATH]\n";

int Usage(const std::string& why) {
  std::cerr << "map-build: " << why << "\n" << kUsage;
  return 2;
}

class Host : public ostrel::Behaviour {};

bool ParseInt(const std::string& text, long min, long max, int& out) {
  try {
    size_t used = 0;
    const long v = std::stol(text, &used);
    if (used != text.size() || v < min || v > max) return false;
    out = static_cast<int>(v);
    return true;
  } catch (...) {
    return false;
  }
}

std::string LastLine(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string line, last;
  while (std::getline(in, line))
    if (!line.empty()) last = line;
  return last;
}

}  // namespace

int main(int argc, char** argv) {
  std::string data = std::string(VARN_SOURCE_ROOT) + "/data";
  std::string home, records, templatePath;
  int adventureId = -1, seed = 0, players = 1;
  float timeout = 6.0f;
  int attempts = 1;
  bool haveAdventure = false, haveSeed = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::cout << kUsage;
      return 0;
    }
    if (i + 1 >= argc) return Usage("missing value for " + arg);
    const std::string value = argv[++i];
    if (arg == "--data") data = value;
    else if (arg == "--home") home = value;
    else if (arg == "--records") records = value;
    else if (arg == "--template") templatePath = value;
    else if (arg == "--adventure") {
      if (!ParseInt(value, 0, 2147483647L, adventureId)) return Usage("bad adventure id " + value);
      haveAdventure = true;
    } else if (arg == "--seed") {
      if (!ParseInt(value, -2147483647L - 1, 2147483647L, seed)) return Usage("bad seed " + value);
      haveSeed = true;
    } else if (arg == "--attempts") {
      if (!ParseInt(value, 1, MapGeneration::kMaxAttempts, attempts))
        return Usage("attempts must be 1 to " + std::to_string(MapGeneration::kMaxAttempts));
    } else if (arg == "--players") {
      if (!ParseInt(value, 1, 4, players)) return Usage("players must be 1 to 4");
    } else if (arg == "--timeout") {
      try {
        size_t used = 0;
        timeout = std::stof(value, &used);
        if (used != value.size() || !(timeout > 0.0f && timeout <= 3600.0f)) throw std::invalid_argument(value);
      } catch (...) {
        return Usage("timeout must be above 0 and at most 3600 seconds");
      }
    } else {
      return Usage("unknown option " + arg);
    }
  }
  if (!haveAdventure || !haveSeed) return Usage("--adventure and --seed are required");
  if (!fs::is_directory(fs::path(data) / "content")) return Usage("no content under " + data);

  bool ownHome = false;
  if (home.empty()) {
    char dir[] = "/tmp/varn-map-build-XXXXXX";
    if (mkdtemp(dir) == nullptr) return Usage("cannot make a home folder");
    home = dir;
    ownHome = true;
  }
  std::error_code ec;
  fs::create_directories(home, ec);

  ostrel::Engine engine;
  ostrel::Application::SetDataPath(data);
  // The dump names the version of the data folder, as the game's does.
  ostrel::Application::SetVersion(MOSK::Common::Version::RawVersion());
  ostrel::PlayerPrefs::SetFile(home + "/prefs.json");
  ToolSaves saves;
  saves.dir = home + "/saves";
  MapServices::SetSaves(&saves);
  ToolSession session;
  session.players = players;
  ContentServices::SetGameData(&session);
  Builders::RegisterBuilderComponents();
  std::shared_ptr<ContentSet> content = ContentSet::Load("content");
  content->MakeCurrent();
  UserCollectionManager::Initialize(content->database());
  // Every product of the data folder is owned.
  for (const auto& product : UserCollectionManager::GetProducts(false, true))
    if (product) MOSK::Common::MOSKPlayerPrefs::SetBool(product->name(), true);
  UserCollectionManager::LoadUserCollection();

  int exitCode = 0;
  AdventureModel* adventure = UserCollectionManager::GetAdventure(adventureId, false);
  std::shared_ptr<ostrel::ObjectTemplate> tmpl;
  if (!templatePath.empty()) tmpl = ostrel::ObjectTemplate::Load(templatePath);
  else if (adventure != nullptr) tmpl = adventure->Prefab.Asset();
  Builders::MapBuilder* builder = nullptr;
  if (adventure == nullptr) {
    std::cerr << "map-build: no adventure " << adventureId << "\n";
    exitCode = 2;
  } else if (!tmpl || (builder = ostrel::Instantiate(tmpl)->GetComponent<Builders::MapBuilder>()) == nullptr) {
    std::cerr << "map-build: adventure " << adventureId << " has no map builder template\n";
    exitCode = 2;
  }
  if (exitCode == 0) {
    BuildStandardTileBucket();
    std::vector<int32_t> unlocked, used, usedGroups;
    builder->InitializeBuilder(players, &unlocked, &used, &usedGroups);
    // The game's retry routine, run by a host object of its own; the first
    // time limit is the one asked for.
    auto* host = ostrel::GameObject::Create("MapBuild")->AddComponent<Host>();
    auto result = std::make_shared<MapGenerationResult>();
    auto attempt = std::make_shared<MapBuilderAttempt>(builder, nullptr);
    host->StartCoroutine(MapGeneration::CoroutineGenerate(attempt, adventureId, seed, players, result, attempts, timeout));
    const float frame = 1.0f / 60.0f;
    for (int frames = 0; !result->Finished && frames < 100000000; ++frames) engine.Tick(frame);
    for (int i = 0; i < 3; ++i) engine.Tick(frame);
    std::cout << LastLine(saves.dir + "/" + Builders::MapBuilder::kDumpFileName) << "\n";
    if (!result->Succeeded) {
      std::cout << "error " << Builders::BuildErrorCodeName(builder->ErrorCode) << ": " << builder->LastErrorMessage
                << "\n";
      if (attempts > 1) std::cout << "no seed of " << seed << " to " << result->LastSeed << " built\n";
      exitCode = 1;
    } else {
      std::cout << "built seed " << result->LastSeed << " at attempt " << result->Attempts << " of " << attempts
                << "\n";
      std::cout << Builders::DescribeMap(builder->GetMap());
      if (!records.empty()) {
        SerializedMap map;
        builder->CaptureMap(map.Sections, map.Tiles, map.Encounters);
        std::ofstream out(records, std::ios::binary);
        out << ostrel::JsonUtility::ToJson(map, true) << "\n";
        if (!out) {
          std::cerr << "map-build: cannot write " << records << "\n";
          exitCode = 1;
        }
      }
    }
  }
  MapServices::SetSaves(nullptr);
  ContentServices::SetGameData(nullptr);
  UserCollectionManager::Clear();
  ostrel::PlayerPrefs::SetFile("");
  if (ownHome) fs::remove_all(home, ec);
  return exitCode;
}
