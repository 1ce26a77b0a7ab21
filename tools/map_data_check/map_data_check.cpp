// map-data-check [--write] <data folder>
//
// Checks the map model's data: the tile templates equal the generator's
// output for data/tiles/fixture_tiles.layout (with --write they are
// rewritten instead); every template under tiles/, nodes/ and Prefabs/Terrain/
// loads and instantiates; each tile has a hex at (0, 0, 0), unique
// coordinates, a known model, edges only on outside sides and on the borders
// between two of its spaces (every such border has them, from both hexes),
// and spaces whose hexes touch each other; each tile model of the content
// has exactly one template; node object names hold no "/"; every collider
// of a node is on the tap layer (8).
// Exit code 0 when all is well, 1 with problems, 2 for bad usage.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "content/content_loader.h"
#include "map/nodes.h"
#include "map/registration.h"
#include "map/tile.h"
#include "map/tile_layout.h"
#include "platform/engine/core/application.h"
#include "platform/engine/core/game_object.h"
#include "platform/engine/io/object_template.h"
#include "platform/engine/core/transform.h"
#include "platform/engine/world/physics.h"

namespace fs = std::filesystem;
using namespace MOSK::VARN;

namespace {

std::vector<std::string> g_problems;
void Problem(const std::string& text) { g_problems.push_back(text); }

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void CheckNames(const ostrel::Transform* t, const std::string& file) {
  if (t->gameObject()->name().find('/') != std::string::npos)
    Problem(file + ": object name \"" + t->gameObject()->name() + "\" holds a \"/\"");
  for (const ostrel::Transform* child : t->children()) CheckNames(child, file);
}

// A collider that belongs to a node (on it or below it) must be on the tap
// layer, or no tap on the board ever reaches the node.
void CheckNodeColliders(const ostrel::Transform* t, bool underNode, const std::string& file) {
  underNode = underNode || t->gameObject()->GetComponent<Node>() != nullptr;
  if (underNode && t->gameObject()->GetComponent<ostrel::Collider>() != nullptr &&
      t->gameObject()->layer() != Node::kTapLayer)
    Problem(file + ": the node collider on \"" + t->gameObject()->GetPath() + "\" is on layer " +
            std::to_string(t->gameObject()->layer()) + ", not " + std::to_string(Node::kTapLayer));
  for (const ostrel::Transform* child : t->children()) CheckNodeColliders(child, underNode, file);
}

void CheckTile(Tile* tile, const std::string& file, std::set<std::string>& modelsSeen) {
  if (!tile->Model) {
    Problem(file + ": the tile names no known model");
  } else if (!modelsSeen.insert(tile->Model->name()).second) {
    Problem(file + ": a second template of " + tile->Model->name());
  }
  std::set<std::tuple<int, int, int>> coords;
  bool origin = false;
  for (const auto& h : tile->Hexes) {
    if (!h) {
      Problem(file + ": a hex reference is empty");
      continue;
    }
    if (!coords.insert({h->TileCoords.X, h->TileCoords.Y, h->TileCoords.Z}).second)
      Problem(file + ": two hexes at " + h->TileCoords.ToString());
    origin = origin || h->TileCoords == HexCube();
  }
  if (!origin) Problem(file + ": no hex at [0, 0, 0]");
  for (const std::string& problem : TileShapeProblems(*tile)) Problem(file + ": " + problem);
}

}  // namespace

int main(int argc, char** argv) {
  bool write = false;
  std::string folder;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--write") write = true;
    else folder = arg;
  }
  if (folder.empty() || !fs::is_directory(folder)) {
    std::cerr << "usage: map-data-check [--write] <data folder>\n";
    return 2;
  }
  ostrel::Application::SetDataPath(folder);
  RegisterMapComponents();
  std::shared_ptr<ContentSet> content = ContentSet::Load("content");
  content->MakeCurrent();

  // Generated tile templates.
  const fs::path layoutFile = fs::path(folder) / "tiles" / "fixture_tiles.layout";
  std::vector<TileLayout> layouts;
  try {
    layouts = ParseTileLayouts(ReadFile(layoutFile));
  } catch (const TileLayoutError& e) {
    Problem(layoutFile.string() + ": " + e.what());
  }
  for (const TileLayout& layout : layouts) {
    const fs::path file = fs::path(folder) / "tiles" / (layout.TemplateName() + ".json");
    const std::string text = TileTemplateJson(layout).dump(2) + "\n";
    if (write) {
      std::ofstream(file, std::ios::binary) << text;
    } else if (ReadFile(file) != text) {
      Problem(file.string() + ": differs from the generator's output (run map-data-check --write)");
    }
  }

  // Every template loads and instantiates.
  std::set<std::string> modelsSeen;
  for (const char* sub : {"tiles", "nodes", "Prefabs/Terrain"}) {
    const fs::path dir = fs::path(folder) / sub;
    if (!fs::is_directory(dir)) {
      Problem(dir.string() + ": missing");
      continue;
    }
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(dir))
      if (entry.is_regular_file() && entry.path().extension() == ".json") files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    for (const fs::path& file : files) {
      std::shared_ptr<ostrel::ObjectTemplate> tmpl;
      try {
        tmpl = ostrel::ObjectTemplate::FromJsonText(file.stem().string(), ReadFile(file), file.string());
      } catch (const ostrel::TemplateError& e) {
        Problem(e.what());
        continue;
      }
      ostrel::GameObject* go = ostrel::Instantiate(*tmpl);
      if (go == nullptr) {
        Problem(file.string() + ": does not instantiate");
        continue;
      }
      if (std::string(sub) == "tiles") {
        if (Tile* tile = go->GetComponent<Tile>()) CheckTile(tile, file.string(), modelsSeen);
        else Problem(file.string() + ": no Tile on the root");
      }
      if (std::string(sub) == "nodes") CheckNames(go->transform(), file.string());
      CheckNodeColliders(go->transform(), false, file.string());
      ostrel::Object::DestroyImmediate(go);
    }
  }
  for (TileModel* model : content->All<TileModel>())
    if (!modelsSeen.count(model->name())) Problem("tile model " + model->name() + " has no template under tiles/");

  for (const auto& p : g_problems) std::cout << p << "\n";
  std::cout << (g_problems.empty() ? "map data: ok\n" : "map data: " + std::to_string(g_problems.size()) + " problem(s)\n");
  return g_problems.empty() ? 0 : 1;
}
