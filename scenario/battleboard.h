#pragma once
// The scenery of the fixed battleboards: one or two boards side by side, each
// with nine pit cells and a 4 x 4 grid of river corners, the skins' ground
// materials, the boards' visibility and the rain over either board.
//
// River corners are indexed row by row (column = index mod 4, 0 the west
// edge). A corner's neighbour flags are north 8, east 4, south 2, west 1; a
// corner on a board's east or west border has no edge towards the border, so
// the neighbouring board's facing corner is consulted instead and the two
// flag sets are combined with a bitwise OR (two north bits stay 8).

#include <array>
#include <memory>
#include <vector>

#include "content/models.h"
#include "foundation/prefab_pool.h"
#include "foundation/singleton_behaviour.h"
#include "platform/engine/core/component.h"
#include "platform/engine/core/game_object.h"
#include "platform/engine/core/object.h"
#include "platform/engine/io/reflection.h"
#include "platform/engine/world/render.h"
#include "platform/engine/core/routine.h"
#include "platform/engine/core/transform.h"
#include "scenario/game_services.h"
#include "scenario/save_records.h"

namespace MOSK::VARN::Battleboard {

class BBBoard;
class BBEdgeGrid;
class WeatherEffectsController;

// The saved value kind (None 0, LightRain 1, HeavyRain 2).
using WeatherEffect = MOSK::VARN::WeatherEffect;

// Neighbour flag bits.
inline constexpr int kFlagNorth = 8;
inline constexpr int kFlagEast = 4;
inline constexpr int kFlagSouth = 2;
inline constexpr int kFlagWest = 1;

// A straight river edge with a flat and a raised look.
class BBEdgeStraight : public ostrel::Behaviour {
 public:
  ostrel::Ref<ostrel::GameObject> Edge2D;
  ostrel::Ref<ostrel::GameObject> Edge3D;

  void SetVisualMode(bool is3D);
};

// One river corner and its straight edges towards its neighbours.
class BBEdgeCorner : public ostrel::Behaviour {
 public:
  ostrel::Ref<ostrel::GameObject> EdgeNorth;
  ostrel::Ref<ostrel::GameObject> EdgeEast;
  ostrel::Ref<ostrel::GameObject> EdgeSouth;
  ostrel::Ref<ostrel::GameObject> EdgeWest;
  ostrel::Ref<BBEdgeGrid> EdgeGrid;

  void Awake() override;
};

// A board's river: its 16 corners and straight edges.
class BBEdgeGrid : public ostrel::Behaviour {
 public:
  static constexpr int kMaxIndex = 16;

  std::vector<ostrel::Ref<BBEdgeCorner>> Corners;
  std::vector<ostrel::Ref<ostrel::Transform>> Edges;
  ostrel::Ref<BBBoard> Board;
  std::vector<ostrel::Ref<ostrel::Transform>> ActiveEdges;

  BBEdgeGrid() { ActiveEdges.reserve(20); }
  void Awake() override;

  // Switches the corners and edges on from the board's settings and places a
  // river piece at every river corner that has one.
  void BuildRiverEdges();

  static int GetNeighborFlags(const BBBoard* board, int cornerIndex, const std::vector<bool>& cornerFlags,
                              bool checkNeighborBoards);
  // The pool of the piece for the flags, from the single BBManager; null for 0, 15 and above.
  Common::PrefabPool* GetPool(int neighborFlags) const;
  static float GetLocalRotation(int neighborFlags);
  bool IsEdgeActive(int edgeIndex) const;
  static bool IsEastBoardEdge(int cornerIndex) { return cornerIndex % 4 == 3; }
  static bool IsWestBoardEdge(int cornerIndex) { return cornerIndex % 4 == 0; }

  // Which piece a flag value takes (0 none, 1 corner, 2 nub, 3 T).
  enum class Piece { None = 0, Corner = 1, Nub = 2, T = 3 };
  static Piece PieceFor(int neighborFlags);
};

class BBBoard : public ostrel::Behaviour {
 public:
  static constexpr int kPitCount = 9;

  ostrel::Ref<BBBoard> BoardEast;
  ostrel::Ref<BBBoard> BoardWest;
  std::vector<ostrel::Ref<ostrel::GameObject>> GroundFlat;
  std::vector<ostrel::Ref<ostrel::GameObject>> GroundChasm;
  ostrel::Ref<BBEdgeGrid> RiverEdgeGrid;
  BattleboardSettings Settings;

  void SetPitVisibility(int pitIndex, bool visible);
  void SetPitVisibility(bool visible);
  void SetPitVisibility(const std::vector<bool>& pitFlags);
  void SetMaterial(const std::shared_ptr<ostrel::Material>& material);
};

// Shows and hides whole boards and their edges (index 0 the first board).
class BBVisuals : public ostrel::Behaviour {
 public:
  ostrel::Ref<ostrel::GameObject> LightsParent;
  ostrel::Ref<ostrel::GameObject> FxParent;
  std::vector<ostrel::Ref<ostrel::GameObject>> BoardVisualsParent;
  std::vector<ostrel::Ref<ostrel::GameObject>> BoardQuadParent;
  std::vector<ostrel::Ref<ostrel::GameObject>> RightEdge;
  std::vector<ostrel::Ref<ostrel::GameObject>> LeftEdge;
  std::vector<ostrel::Ref<ostrel::GameObject>> CommonEdges;
  std::vector<ostrel::Ref<ostrel::GameObject>> Modular;

  const std::array<bool, 2>& BoardsVisibility() const { return boardsVisibility; }
  // The outer edges follow one frame later, so a board standing alone shows
  // its edge on the side where the other board was.
  void SetBoardVisibility(int boardIndex, bool visible);

  std::array<bool, 2> boardsVisibility{true, true};

 private:
  ostrel::Routine FixEdgesNextFrame();
};

// Rain over either board. A board's effect is read back from which of its
// effect objects is active in the scene.
class WeatherEffectsController : public ostrel::Behaviour {
 public:
  ostrel::Ref<ostrel::GameObject> LightRain_B1;
  ostrel::Ref<ostrel::GameObject> HeavyRain_B1;
  ostrel::Ref<ostrel::GameObject> LightRain_B2;
  ostrel::Ref<ostrel::GameObject> HeavyRain_B2;

  void SetBoard1Effect(WeatherEffect effect) { SetBoardWeatherFX(true, effect); }
  void SetBoard2Effect(WeatherEffect effect) { SetBoardWeatherFX(false, effect); }
  WeatherEffect GetBoard1Effect() const { return GetBoardEffect(true); }
  WeatherEffect GetBoard2Effect() const { return GetBoardEffect(false); }
  void Reset();

 private:
  void SetBoardWeatherFX(bool board1, WeatherEffect effect);
  WeatherEffect GetBoardEffect(bool board1) const;
};

// The boards' settings, skins, river pieces and weather. Registers itself as
// the game scene's battleboard scenery while it lives.
class BBManager : public Common::SingletonBehaviour<BBManager>, public IBattleboardScenery {
 public:
  ostrel::Ref<BBBoard> Board1;
  ostrel::Ref<BBBoard> Board2;
  std::shared_ptr<ostrel::Material> MatGrass;
  std::shared_ptr<ostrel::Material> MatQuarry;
  std::shared_ptr<ostrel::Material> MatTown;
  ostrel::Ref<BBVisuals> Visuals;
  ostrel::Ref<Common::PrefabPool> PoolRiverCornerPrefabs;
  ostrel::Ref<Common::PrefabPool> PoolRiverNubPrefabs;
  ostrel::Ref<Common::PrefabPool> PoolRiverTPrefabs;
  ostrel::Ref<Battleboard::WeatherEffectsController> WeatherEffectsController;
  bool Is3D = false;

  // The singleton's own start and end.
  void Initialize() override;
  void Shutdown() override;

  // Sets one or two boards up from the adventure's settings.
  void Initialize(const std::vector<BattleboardSettings>& settings) override;
  BBBoard* GetBoard(int index) const { return index == 1 ? Board2.get() : Board1.get(); }
  std::shared_ptr<ostrel::Material> GetMaterial(BattleboardSkins skin) const;
  void SetBoardSkin(int index, BattleboardSkins skin) override;
  void SetRiverVisibility(bool visible) override;
  void SetPitVisibility(int boardIndex, int pitIndex, bool visible) override;
  void SetPitVisibility(bool visible);
};

OSTREL_FIELDS(BBEdgeStraight, Edge2D, Edge3D)
OSTREL_FIELDS(BBEdgeCorner, EdgeNorth, EdgeEast, EdgeSouth, EdgeWest, EdgeGrid)
OSTREL_FIELDS(BBEdgeGrid, Corners, Edges, Board)
OSTREL_FIELDS(BBBoard, BoardEast, BoardWest, GroundFlat, GroundChasm, RiverEdgeGrid)
OSTREL_FIELDS(BBVisuals, LightsParent, FxParent, BoardVisualsParent, BoardQuadParent, RightEdge, LeftEdge, CommonEdges,
              Modular)
OSTREL_FIELDS(WeatherEffectsController, LightRain_B1, HeavyRain_B1, LightRain_B2, HeavyRain_B2)
OSTREL_FIELDS(BBManager, Board1, Board2, MatGrass, MatQuarry, MatTown, Visuals, PoolRiverCornerPrefabs,
              PoolRiverNubPrefabs, PoolRiverTPrefabs, WeatherEffectsController, Is3D)

// Registers the scenery's components for object templates. Safe to call again.
void RegisterBattleboardComponents();

}  // namespace MOSK::VARN::Battleboard
