/*
 * Controls the two-board battle area: which boards, edges, pits, rivers and rain effects are
 * shown, and which material each board uses. BBManager::Initialize takes the settings, copies them
 * onto the boards, then has each BBEdgeGrid build its river pieces and hands the board transforms
 * to MapTileManager. River building reads the neighbouring board's stored settings, so settings
 * must be in place on both boards before either grid is built. Most parts are optional references,
 * and the small helpers at the top skip missing ones.
 */
#include "scenario/battleboard.h"

#include <mutex>

#include "foundation/moskdebug.h"
#include "map/map_tile_manager.h"
#include "platform/engine/world/asset_fields.h"
#include "platform/engine/io/component_registry.h"
#include "platform/engine/world/render_fields.h"

namespace MOSK::VARN::Battleboard {

using Common::MOSKDebug;

namespace {

void SetActive(const ostrel::Ref<ostrel::GameObject>& object, bool active) {
  if (object) object->SetActive(active);
}

// An index outside the list is ignored silently, so callers can pass a board or pit index even
// when a scene supplies fewer objects.
void SetActiveAt(const std::vector<ostrel::Ref<ostrel::GameObject>>& objects, int index, bool active) {
  if (index >= 0 && index < static_cast<int>(objects.size())) SetActive(objects[index], active);
}

// Anything outside the grid or the list counts as "no river", which lets neighbour lookups pass i
// - 4 or i + 4 without checking bounds first.
bool FlagAt(const std::vector<bool>& flags, int index) {
  return index >= 0 && index < BBEdgeGrid::kMaxIndex && index < static_cast<int>(flags.size()) && flags[index];
}

}  // namespace

// --- Straight edges and corners ------------------------------------------------

void BBEdgeStraight::SetVisualMode(bool is3D) {
  SetActive(Edge2D, !is3D);
  SetActive(Edge3D, is3D);
}

// A reference that is already set wins; the parent search only fills an empty one.
void BBEdgeCorner::Awake() {
  if (!EdgeGrid) EdgeGrid = GetComponentInParent<BBEdgeGrid>(true);
}

// --- The river grid --------------------------------------------------------------

void BBEdgeGrid::Awake() {
  if (!Board) Board = GetComponentInParent<BBBoard>(true);
}

// Flags hold one bit per connected side. Single bits and the pairs 5 and 10 use a nub, the other
// pairs a corner, and three bits a T. Both 0 and 15 give None, so a corner connected on all four
// sides gets no spawned piece.
BBEdgeGrid::Piece BBEdgeGrid::PieceFor(int flags) {
  switch (flags) {
    case 1: case 2: case 4: case 5: case 8: case 10:
      return Piece::Nub;
    case 3: case 6: case 9: case 12:
      return Piece::Corner;
    case 7: case 11: case 13: case 14:
      return Piece::T;
    default:
      return Piece::None;
  }
}

// Angles are tied to the piece PieceFor picks, so the two tables must change together. For
// corners, 3 is the unrotated case, 9 turns by 90, 6 by -90 and 12 by 180; for T pieces, 13 is the
// unrotated one.
float BBEdgeGrid::GetLocalRotation(int flags) {
  switch (flags) {
    case 1: case 4: case 5: case 9: case 14:
      return 90.0f;
    case 6: case 11:
      return -90.0f;
    case 7: case 12:
      return 180.0f;
    default:
      return 0.0f;
  }
}

// Null means there is nothing to spawn, either because the flags need no piece or because no
// manager or pool exists; BuildRiverEdges accepts that.
Common::PrefabPool* BBEdgeGrid::GetPool(int flags) const {
  const Piece piece = PieceFor(flags);
  if (piece == Piece::None) return nullptr;
  BBManager* manager = BBManager::Instance();
  if (manager == nullptr) return nullptr;
  switch (piece) {
    case Piece::Corner: return manager->PoolRiverCornerPrefabs.get();
    case Piece::Nub: return manager->PoolRiverNubPrefabs.get();
    case Piece::T: return manager->PoolRiverTPrefabs.get();
    default: return nullptr;
  }
}

bool BBEdgeGrid::IsEdgeActive(int edgeIndex) const {
  if (edgeIndex < 0 || edgeIndex >= static_cast<int>(Edges.size()) || !Edges[edgeIndex]) return false;
  // Reads the edge's own switch, so an edge can count as active while a parent hides it.
  return Edges[edgeIndex]->gameObject()->activeSelf();
}

// Corners are numbered four to a row, so north and south are i - 4 and i + 4, east and west i + 1
// and i - 1. The corner's edge references guard the row ends: without an EdgeEast, i + 1 is not
// read as a neighbour, since it would belong to the next row.
int BBEdgeGrid::GetNeighborFlags(const BBBoard* board, int i, const std::vector<bool>& flags, bool check) {
  if (board == nullptr || !board->RiverEdgeGrid) return 0;
  const auto& corners = board->RiverEdgeGrid->Corners;
  if (i < 0 || i >= static_cast<int>(corners.size()) || !corners[i]) return 0;
  const BBEdgeCorner* corner = corners[i].get();
  int result = 0;
  if (corner->EdgeNorth && FlagAt(flags, i - 4)) result |= kFlagNorth;
  if (corner->EdgeEast) {
    // Across the seam the same row continues at the other board's west column: corner 7 here meets
    // corner 4 there, hence i - 3. The far corner must itself carry river before its flags are
    // merged in.
    if (FlagAt(flags, i + 1)) result |= kFlagEast;
  } else if (check && IsEastBoardEdge(i) && board->BoardEast &&
             FlagAt(board->BoardEast->Settings.RiverCornerFlags, i - 3)) {
    const BBBoard* east = board->BoardEast.get();
    // Passing false limits the lookup to one hop. With true, corner 7 would ask corner 4 on the
    // east board, which would ask 7 again, without end.
    result |= GetNeighborFlags(east, i - 3, east->Settings.RiverCornerFlags, false);
  }
  if (corner->EdgeSouth && FlagAt(flags, i + 4)) result |= kFlagSouth;
  if (corner->EdgeWest) {
    if (FlagAt(flags, i - 1)) result |= kFlagWest;
  } else if (check && IsWestBoardEdge(i) && board->BoardWest &&
             FlagAt(board->BoardWest->Settings.RiverCornerFlags, i + 3)) {
    const BBBoard* west = board->BoardWest.get();
    // The mirror case: corner 4 on this board meets corner 7 on the west board, so the offset is +
    // 3.
    result |= GetNeighborFlags(west, i + 3, west->Settings.RiverCornerFlags, false);
  }
  return result;
}

void BBEdgeGrid::BuildRiverEdges() {
  if (!Board) {
    MOSKDebug::LogError("BBEdgeGrid has no board", this);
    return;
  }
  // Flags come from the board's stored settings, so a change to them has no visible effect until
  // this method runs.
  const std::vector<bool> flags = Board->Settings.RiverCornerFlags;
  for (int i = 0; i < static_cast<int>(flags.size()); ++i) {
    // Building stops at the first missing corner, and later corners keep whatever state they had.
    if (i >= static_cast<int>(Corners.size()) || !Corners[i]) break;
    BBEdgeCorner* corner = Corners[i].get();
    corner->gameObject()->SetActive(flags[i]);
    // A corner without river keeps n at 0, which switches off all four of its edges below.
    int n = 0;
    if (flags[i]) {
      n = GetNeighborFlags(Board.get(), i, flags, true);
      if (Common::PrefabPool* pool = GetPool(n)) {
        if (ostrel::GameObject* piece = pool->Spawn(ostrel::Vector3(0, 0, 0), ostrel::Quaternion::identity)) {
          ostrel::Transform* t = piece->transform();
          // The piece is attached without keeping its world placement, then its local position is
          // zeroed so that it sits exactly on the corner.
          t->SetParent(corner->transform(), false);
          t->SetLocalPosition(ostrel::Vector3(0, 0, 0));
          // The spawned piece's own z angle is read before the angles are overwritten and is kept;
          // only x and y are set here.
          const float z = t->localEulerAngles().z;
          t->SetLocalEulerAngles(ostrel::Vector3(-90.0f, GetLocalRotation(n), z));
        }
      }
    }
    SetActive(corner->EdgeNorth, (n & kFlagNorth) != 0);
    SetActive(corner->EdgeEast, (n & kFlagEast) != 0);
    SetActive(corner->EdgeSouth, (n & kFlagSouth) != 0);
    SetActive(corner->EdgeWest, (n & kFlagWest) != 0);
  }
}

// --- Boards ---------------------------------------------------------------------

void BBBoard::SetPitVisibility(int pitIndex, bool visible) {
  if (pitIndex < 0 || pitIndex >= kPitCount) {
    MOSKDebug::LogError("Pit index out of range: " + std::to_string(pitIndex), this);
    return;
  }
  // Flat ground and chasm are opposites for the same pit, so exactly one of the pair is switched
  // on when both exist.
  SetActiveAt(GroundFlat, pitIndex, !visible);
  SetActiveAt(GroundChasm, pitIndex, visible);
}

void BBBoard::SetPitVisibility(bool visible) {
  for (int i = 0; i < kPitCount; ++i) SetPitVisibility(i, visible);
}

void BBBoard::SetPitVisibility(const std::vector<bool>& pitFlags) {
  // Pits beyond the end of the list are hidden, not left alone: {true} shows pit 0 and closes the
  // rest.
  for (int i = 0; i < kPitCount; ++i) SetPitVisibility(i, i < static_cast<int>(pitFlags.size()) && pitFlags[i]);
}

// Only direct children are repainted; deeper descendants and children without a mesh renderer are
// left as they are.
void BBBoard::SetMaterial(const std::shared_ptr<ostrel::Material>& material) {
  ostrel::Transform* t = transform();
  for (int i = 0; i < t->childCount(); ++i)
    if (auto* renderer = t->GetChild(i)->gameObject()->GetComponent<ostrel::MeshRenderer>())
      renderer->SetSharedMaterial(material);
}

// --- Visibility -----------------------------------------------------------------

void BBVisuals::SetBoardVisibility(int boardIndex, bool visible) {
  if (boardIndex < 0 || boardIndex > 1) {
    MOSKDebug::LogError("Board index out of range: " + std::to_string(boardIndex), this);
    return;
  }
  // The flag is stored before the coroutine starts, because the edge fix works from both boards'
  // flags and not from its own arguments.
  boardsVisibility[boardIndex] = visible;
  SetActiveAt(RightEdge, boardIndex, visible);
  SetActiveAt(CommonEdges, boardIndex, visible);
  SetActiveAt(BoardQuadParent, boardIndex, visible);
  SetActiveAt(Modular, boardIndex, visible);
  StartCoroutine(FixEdgesNextFrame());
}

// Outer edges depend on both boards, so they are settled a frame later, once every visibility
// change of the current frame is in. Board 1 gets its left edge only when shown alone, and board 0
// its right edge only when shown alone. With both visible, the right edge switched on above goes
// off again here.
ostrel::Routine BBVisuals::FixEdgesNextFrame() {
  co_await ostrel::NextFrame{};
  SetActiveAt(LeftEdge, 1, !boardsVisibility[0] && boardsVisibility[1]);
  SetActiveAt(RightEdge, 0, boardsVisibility[0] && !boardsVisibility[1]);
}

// --- Weather --------------------------------------------------------------------

void WeatherEffectsController::SetBoardWeatherFX(bool board1, WeatherEffect effect) {
  const auto& light = board1 ? LightRain_B1 : LightRain_B2;
  const auto& heavy = board1 ? HeavyRain_B1 : HeavyRain_B2;
  // Both effects go off first, so switching from heavy to light rain never leaves the two running
  // together, and None needs no branch of its own.
  SetActive(light, false);
  SetActive(heavy, false);
  if (effect == WeatherEffect::HeavyRain) SetActive(heavy, true);
  else if (effect == WeatherEffect::LightRain) SetActive(light, true);
}

WeatherEffect WeatherEffectsController::GetBoardEffect(bool board1) const {
  const auto& light = board1 ? LightRain_B1 : LightRain_B2;
  const auto& heavy = board1 ? HeavyRain_B1 : HeavyRain_B2;
  // Checks the whole parent chain, so rain on a hidden board reads as None even if its object is
  // switched on. Light rain wins if both are active.
  if (light && light->activeInHierarchy()) return WeatherEffect::LightRain;
  if (heavy && heavy->activeInHierarchy()) return WeatherEffect::HeavyRain;
  return WeatherEffect::None;
}

void WeatherEffectsController::Reset() {
  SetActive(LightRain_B1, false);
  SetActive(HeavyRain_B1, false);
  SetActive(LightRain_B2, false);
  SetActive(HeavyRain_B2, false);
}

// --- The manager ----------------------------------------------------------------

void BBManager::Initialize() { GameSceneServices::SetBattleboard(this); }

void BBManager::Shutdown() {
  // Clears the service only while it still points to this manager; otherwise a late shutdown would
  // remove a replacement that has registered since.
  if (IsRegisteredCopy() && GameSceneServices::BattleboardIfAny() == this) GameSceneServices::SetBattleboard(nullptr);
}

void BBManager::Initialize(const std::vector<BattleboardSettings>& settings) {
  // Exactly two settings enable the second board; any other count runs the single-board layout.
  const bool two = settings.size() == 2;
  if (Visuals) {
    SetActiveAt(Visuals->RightEdge, 0, !two);
    // A single-board start forces the second board's flag to false. With two boards the earlier
    // value is kept, not raised to true.
    Visuals->boardsVisibility[1] = two && Visuals->boardsVisibility[1];
  }
  if (Board2) {
    // The parent is switched when there is one, so whatever is grouped with the second board
    // appears and disappears with it.
    ostrel::Transform* parent = Board2->transform()->parent();
    (parent != nullptr ? parent->gameObject() : Board2->gameObject())->SetActive(two);
  }
  // This is a separate pass from the river build below. In one combined loop, board 0 would match
  // its seam corners against the old settings of board 1.
  for (size_t i = 0; i < settings.size(); ++i)
    if (BBBoard* board = GetBoard(static_cast<int>(i))) board->Settings = settings[i];
  for (size_t i = 0; i < settings.size(); ++i)
    if (BBBoard* board = GetBoard(static_cast<int>(i)); board != nullptr && board->RiverEdgeGrid)
      board->RiverEdgeGrid->BuildRiverEdges();
  if (MapTileManager* tiles = MapTileManager::Instance()) {
    // The list is emptied first so that a repeated call does not add boards twice or keep a second
    // board that is no longer in play.
    tiles->ResetBattleboards();
    if (Board1) tiles->AddBattleboard(Board1->transform());
    if (two && Board2) tiles->AddBattleboard(Board2->transform());
  }
}

// Grass is the fallback for every skin other than Town and Quarry.
std::shared_ptr<ostrel::Material> BBManager::GetMaterial(BattleboardSkins skin) const {
  if (skin == BattleboardSkins::Town) return MatTown;
  if (skin == BattleboardSkins::Quarry) return MatQuarry;
  return MatGrass;
}

void BBManager::SetBoardSkin(int index, BattleboardSkins skin) {
  if (BBBoard* board = GetBoard(index)) board->SetMaterial(GetMaterial(skin));
}

void BBManager::SetRiverVisibility(bool visible) {
  // Switches the grid object as a whole, so the corner and edge states set by BuildRiverEdges
  // survive hiding and come back unchanged.
  for (const auto& board : {Board1, Board2})
    if (board && board->RiverEdgeGrid) board->RiverEdgeGrid->gameObject()->SetActive(visible);
}

void BBManager::SetPitVisibility(int boardIndex, int pitIndex, bool visible) {
  // A board that does not exist is skipped silently, while a bad pit index on an existing board is
  // logged by the board itself.
  if (BBBoard* board = GetBoard(boardIndex)) board->SetPitVisibility(pitIndex, visible);
}

void BBManager::SetPitVisibility(bool visible) {
  for (const auto& board : {Board1, Board2})
    if (board) board->SetPitVisibility(visible);
}

void RegisterBattleboardComponents() {
  // Registration can be reached both from the static initialiser below and from an explicit call,
  // in either order; the flag makes it happen once.
  static std::once_flag once;
  std::call_once(once, [] {
    ostrel::RegisterRenderComponents();
    using ostrel::ComponentRegistry;
    ComponentRegistry::Register<BBEdgeStraight>();
    ComponentRegistry::Register<BBEdgeCorner>();
    ComponentRegistry::Register<BBEdgeGrid>();
    ComponentRegistry::Register<BBBoard>();
    ComponentRegistry::Register<BBVisuals>();
    ComponentRegistry::Register<WeatherEffectsController>();
    ComponentRegistry::Register<BBManager>();
  });
}

namespace {
// Programs that load battleboard scene templates get the components without a call.
[[maybe_unused]] const bool g_registered = (RegisterBattleboardComponents(), true);
}  // namespace

}  // namespace MOSK::VARN::Battleboard
