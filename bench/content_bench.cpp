// Loading and indexing the content database: 1 000 generated model files
// (products, heroes, items, enemies and tiles that link to each other), read
// through the content loader and indexed by the user collection.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "content/content_loader.h"
#include "content/user_collection.h"
#include "platform/engine/core/application.h"
#include "platform/engine/core/debug.h"

namespace {

namespace fs = std::filesystem;

// Generates a tree of JSON model files in a temporary folder, then times loading it as a
// ContentSet, indexing it through UserCollectionManager and tearing both down again. MakeData
// writes each model through Write and links the models by file name, so a name used in one file
// has to match the stem of another. The benchmark points the data path at the generated folder
// before loading, and deletes the folder once the loop is done.
void Write(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path) << text;
}

// 10 products, 240 heroes, 250 items, 250 enemies, 240 tiles, 7 titles, an adventure, a
// campaign and the database: 1 000 files.
std::string MakeData() {
  // mkdtemp replaces the X characters in place, so this has to be a writable array; afterwards it
  // holds the real path, which is also what the function returns.
  char tmpl[] = "/tmp/varn-content-bench-XXXXXX";
  if (mkdtemp(tmpl) == nullptr) return {};
  const fs::path root = fs::path(tmpl) / "content";
  std::string products;
  for (int p = 0; p < 10; ++p) {
    std::string heroes, items, enemies, tiles;
    for (int i = 0; i < 24; ++i) {
      // Numbers run on across products, from 0 to 239, so file names and ids stay unique.
      // DefaultWeapon reuses n, which is within the 250 items but can cross products: Hero_24
      // belongs to product 1, while its Item_24 belongs to product 0.
      const int n = p * 24 + i;
      Write(root / "Heroes" / ("Hero_" + std::to_string(n) + ".json"),
            R"({"type": "MOSK.VARN.HeroModel", "fields": {"_id": )" + std::to_string(n) +
                R"(, "NameKey": "HERO_NAME", "DefaultWeapon": "Item_)" + std::to_string(n) + R"(", "Traits": 1}})");
      Write(root / "Tiles" / ("Tile_" + std::to_string(n) + ".json"),
            R"({"type": "MOSK.VARN.TileModel", "fields": {"_id": ")" + std::to_string(n) + R"(A", "OtherSideId": ")" +
                std::to_string(n) + R"(B", "Set": 3}})");
      heroes += (i ? ", " : "") + std::string("\"Hero_") + std::to_string(n) + "\"";
      tiles += (i ? ", " : "") + std::string("\"Tile_") + std::to_string(n) + "\"";
    }
    for (int i = 0; i < 25; ++i) {
      const int n = p * 25 + i;
      // Each item upgrades to the next one, and the last of a product gets an empty list, so
      // chains stay inside their product: Item_23 points to Item_24, which points nowhere.
      Write(root / "Items" / ("Item_" + std::to_string(n) + ".json"),
            R"({"type": "MOSK.VARN.ItemModel", "fields": {"_id": )" + std::to_string(n) + R"(, "Upgrades": [)" +
                (i + 1 < 25 ? "\"Item_" + std::to_string(n + 1) + "\"" : std::string()) + "]}}");
      Write(root / "Enemies" / ("Enemy_" + std::to_string(n) + ".json"),
            R"({"type": "MOSK.VARN.EnemyModel", "fields": {"_id": )" + std::to_string(n) +
                R"(, "Costs": [{"Num": 1, "Cost": 2}, {"Num": 2, "Cost": 4}], "Traits": 5}})");
      items += (i ? ", " : "") + std::string("{\"Item\": \"Item_") + std::to_string(n) + "\", \"Quantity\": 2}";
      enemies += (i ? ", " : "") + std::string("\"Enemy_") + std::to_string(n) + "\"";
    }
    const std::string name = "Product_" + std::to_string(p);
    // Written after its models because the four lists are gathered in the loops above. Product 0
    // gets type 0 and the others type 1.
    Write(root / "Products" / (name + ".json"),
          R"({"type": "MOSK.VARN.ProductModel", "fields": {"_id": )" + std::to_string(p) + R"(, "Type": )" +
              std::to_string(p == 0 ? 0 : 1) + R"(, "Heroes": [)" + heroes + R"(], "Items": [)" + items +
              R"(], "Enemies": [)" + enemies + R"(], "Tiles": [)" + tiles + "]}}");
    products += (p ? ", " : "") + std::string("\"") + name + "\"";
  }
  for (int t = 0; t < 7; ++t)
    Write(root / "Titles" / ("Title_" + std::to_string(t) + ".json"),
          R"({"type": "MOSK.VARN.TitleModel", "fields": {"_id": )" + std::to_string(t) + "}}");
  Write(root / "Adventures" / "Adventure_0.json", R"({"type": "MOSK.VARN.AdventureModel", "fields": {"_id": 0}})");
  Write(root / "Campaigns" / "Campaign_0.json",
        R"({"type": "MOSK.VARN.CampaignModel", "fields": {"_id": 0, "Adventures": ["Adventure_0"]}})");
  Write(root / "Database" / "VARN_Database.json",
        R"({"type": "MOSK.VARN.VARN_Database", "fields": {"Products": [)" + products +
            R"(], "Campaigns": ["Campaign_0"]}})");
  return tmpl;
}

void BM_LoadAndIndexContent(benchmark::State& state) {
  ostrel::Debug::SetConsoleOutput(false);
  const std::string data = MakeData();
  ostrel::Application::SetDataPath(data);
  size_t files = 0;
  for (auto _ : state) {
    // The path is relative to the data path, which is the parent of the content folder that
    // MakeData fills.
    auto set = MOSK::VARN::ContentSet::Load("content");
    MOSK::VARN::UserCollectionManager::Initialize(set->database());
    files = set->assets().size();
    benchmark::DoNotOptimize(MOSK::VARN::UserCollectionManager::GetTiles(false).size());
    // The manager was given a pointer to the database of this set, so it is cleared before the set
    // is destroyed at the end of the pass. Both steps count towards the measured time.
    MOSK::VARN::UserCollectionManager::Clear();
  }
  state.counters["files"] = static_cast<double>(files);
  fs::remove_all(data);
}
BENCHMARK(BM_LoadAndIndexContent)->Unit(benchmark::kMillisecond);

}  // namespace
