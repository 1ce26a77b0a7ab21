/*
 * Builds a complete battleboard scene without any asset and turns its state into short strings for
 * tests. The constructor creates the visuals, weather, boards and pools first and the manager
 * last, because the manager refers to all of them. Everything hangs below one root object, so
 * destroying that root takes the whole scene down. PieceAt and EdgesAt both look at a corner's
 * objects and rely on the names and links given during the build.
 */
#include "scenario/battleboard_testing.h"

#include "platform/engine/core/engine.h"
#include "platform/engine/io/object_template.h"
#include "platform/engine/core/transform.h"

namespace MOSK::VARN::testing {

using namespace Battleboard;

namespace {

ostrel::GameObject* Child(ostrel::GameObject* parent, const std::string& name) {
  ostrel::GameObject* go = ostrel::GameObject::Create(name);
  go->transform()->SetParent(parent->transform(), false);
  return go;
}

ostrel::Ref<Common::PrefabPool> MakePool(ostrel::GameObject* root, const std::string& name) {
  ostrel::GameObject* go = Child(root, "Pool_" + name);
  // Holds back the pool's Awake until the function returns, so that its size and prefab are set by
  // then.
  ostrel::DeferredAwakeScope defer;
  auto* pool = go->AddComponent<Common::PrefabPool>();
  pool->Size = 4;
  pool->GrowIfEmpty = true;
  // The piece is a bare object that carries the pool's name, which is how PieceAt tells a corner
  // from a nub or a T.
  pool->Prefab = ostrel::ObjectTemplate::FromBuilder(name, [](ostrel::GameObject&) {});
  return pool;
}

BBBoard* MakeBoard(ostrel::GameObject* parent, const std::string& name) {
  // The extra holder gives each board a parent of its own that can be switched off without
  // touching the other board.
  ostrel::GameObject* holder = Child(parent, name + "Parent");
  ostrel::GameObject* go = Child(holder, name);
  auto* board = go->AddComponent<BBBoard>();
  for (int i = 0; i < BBBoard::kPitCount; ++i) {
    board->GroundFlat.push_back(Child(go, "Flat" + std::to_string(i)));
    board->GroundChasm.push_back(Child(go, "Chasm" + std::to_string(i)));
    // Flat ground stays on and the chasm goes off, so a new board starts without pits.
    board->GroundChasm.back()->SetActive(false);
  }
  ostrel::GameObject* gridObject = Child(go, "River");
  auto* grid = gridObject->AddComponent<BBEdgeGrid>();
  board->RiverEdgeGrid = grid;
  for (int i = 0; i < BBEdgeGrid::kMaxIndex; ++i) {
    ostrel::GameObject* cornerObject = Child(gridObject, "Corner" + std::to_string(i));
    auto* corner = cornerObject->AddComponent<BBEdgeCorner>();
    const int column = i % 4;
    const int row = i / 4;
    // Links each edge twice: in the grid's flat list and, through the returned reference, in the
    // corner. The "Edge" prefix of the name matters, since PieceAt skips children by it.
    auto edge = [&](const char* dir) {
      ostrel::GameObject* e = Child(cornerObject, std::string("Edge") + dir);
      grid->Edges.push_back(e->transform());
      return ostrel::Ref<ostrel::GameObject>(e);
    };
    // Border corners get no edge outwards. Corner 0 has only east and south, corner 7 lacks east,
    // and corner 5 has all four.
    if (row > 0) corner->EdgeNorth = edge("N");
    if (column < 3) corner->EdgeEast = edge("E");
    if (row < 3) corner->EdgeSouth = edge("S");
    if (column > 0) corner->EdgeWest = edge("W");
    grid->Corners.push_back(corner);
  }
  return board;
}

}  // namespace

BattleboardRig::BattleboardRig() {
  ostrel::GameObject* go = ostrel::GameObject::Create("Battleboard");
  go->SetTag("Battleboard");
  root = go;
  visuals = go->AddComponent<BBVisuals>();
  for (int b = 0; b < 2; ++b) {
    const std::string n = std::to_string(b + 1);
    visuals->BoardVisualsParent.push_back(Child(go, "Visuals" + n));
    visuals->BoardQuadParent.push_back(Child(go, "Quad" + n));
    visuals->RightEdge.push_back(Child(go, "RightEdge" + n));
    visuals->LeftEdge.push_back(Child(go, "LeftEdge" + n));
    visuals->CommonEdges.push_back(Child(go, "CommonEdges" + n));
    visuals->Modular.push_back(Child(go, "Modular" + n));
  }
  weather = Child(go, "Weather")->AddComponent<WeatherEffectsController>();
  weather->LightRain_B1 = Child(weather->gameObject(), "LightRain_B1");
  weather->HeavyRain_B1 = Child(weather->gameObject(), "HeavyRain_B1");
  weather->LightRain_B2 = Child(weather->gameObject(), "LightRain_B2");
  weather->HeavyRain_B2 = Child(weather->gameObject(), "HeavyRain_B2");
  // New objects start switched on, so without this all four rain effects would be active at once.
  weather->Reset();

  BBBoard* west = MakeBoard(go, "Board1");
  BBBoard* east = MakeBoard(go, "Board2");
  // Linked both ways so that a river corner on either side of the seam can find its facing corner.
  west->BoardEast = east;
  east->BoardWest = west;

  auto corner = MakePool(go, "corner");
  auto nub = MakePool(go, "nub");
  auto t = MakePool(go, "T");
  // Opened only after the pools are finished, and held to the end of the constructor, so the
  // manager wakes with its boards, pools and materials assigned.
  ostrel::DeferredAwakeScope defer;
  manager = go->AddComponent<BBManager>();
  manager->Board1 = west;
  manager->Board2 = east;
  manager->Visuals = visuals;
  manager->WeatherEffectsController = weather;
  manager->PoolRiverCornerPrefabs = corner;
  manager->PoolRiverNubPrefabs = nub;
  manager->PoolRiverTPrefabs = t;
  manager->MatGrass = std::make_shared<ostrel::Material>("Standard");
  manager->MatGrass->SetName("Grass");
  manager->MatQuarry = std::make_shared<ostrel::Material>("Standard");
  manager->MatQuarry->SetName("Quarry");
  manager->MatTown = std::make_shared<ostrel::Material>("Standard");
  manager->MatTown->SetName("Town");
}

BattleboardRig::~BattleboardRig() {
  // The root may already have been destroyed by a test, hence the check.
  if (root) ostrel::Object::DestroyImmediate(root.get());
}

BBEdgeCorner* BattleboardRig::Corner(int board, int index) const {
  return Board(board)->RiverEdgeGrid->Corners[index].get();
}

// Returns the first child that is not an edge, whether it is active or not. The name is cut at the
// first bracket, so "nub(2)" gives "nub" and a name without one stays whole. The turn is written
// only when a piece is found; otherwise the caller's value is kept.
std::string BattleboardRig::PieceAt(int board, int index, float* turn) const {
  ostrel::Transform* t = Corner(board, index)->transform();
  for (int i = 0; i < t->childCount(); ++i) {
    ostrel::GameObject* child = t->GetChild(i)->gameObject();
    const std::string& name = child->name();
    if (name.rfind("Edge", 0) == 0) continue;
    if (turn != nullptr) *turn = t->GetChild(i)->localEulerAngles().y;
    return name.substr(0, name.find('('));
  }
  return "";
}

std::string BattleboardRig::EdgesAt(int board, int index) const {
  BBEdgeCorner* c = Corner(board, index);
  std::string out;
  // Reads the edge's own flag, so an edge can count as on even while its corner is switched off.
  auto on = [](const ostrel::Ref<ostrel::GameObject>& e) { return e && e->activeSelf(); };
  out += on(c->EdgeNorth) ? 'N' : '-';
  out += on(c->EdgeEast) ? 'E' : '-';
  out += on(c->EdgeSouth) ? 'S' : '-';
  out += on(c->EdgeWest) ? 'W' : '-';
  return out;
}

}  // namespace MOSK::VARN::testing
