/*
 * Turns a token type into the pools and the material the board needs for it.
 * LoadTerrainPrefabPools walks the path table and stores each pool in the slot with the same
 * index; the lookups later read those slots by the numeric value of the type. Terrain lookups
 * therefore give null until the load has run, while the circle and hexagon pools come in as
 * registered fields. The material lookup goes through the flat token's pool, so a type without
 * such a pool has no material either.
 */
#include "map/tokens.h"

#include "foundation/moskdebug.h"
#include "platform/engine/world/asset_fields.h"
#include "platform/engine/core/game_object.h"
#include "platform/engine/io/object_template.h"
#include "platform/engine/core/transform.h"

namespace MOSK::VARN {

// The function-local static is built on the first call and shared by later ones, so the returned
// reference stays valid.
const ostrel::TypeInfo& OstrelTypeInfo(ostrel::detail::Tag<Token3DPool>) {
  static const ostrel::TypeInfo info = ostrel::TypeInfoBuilder<Token3DPool>()
                                           .Field("Pool", &Token3DPool::Pool)
                                           .Field("PoolFX", &Token3DPool::PoolFX)
                                           .Field("Materials", &Token3DPool::Materials)
                                           .Field("WhiteMaterialsTrans", &Token3DPool::WhiteMaterialsTrans)
                                           .Build();
  return info;
}

// Registers just the circle and hexagon pools. The terrain references are not listed because
// LoadTerrainPrefabPools fills them at run time.
const ostrel::TypeInfo& OstrelTypeInfo(ostrel::detail::Tag<Token3DManager>) {
  static const ostrel::TypeInfo info = ostrel::TypeInfoBuilder<Token3DManager>()
                                           .Field("PoolCircleTokens", &Token3DManager::PoolCircleTokens)
                                           .Field("PoolHexagonTokens", &Token3DManager::PoolHexagonTokens)
                                           .Build();
  return info;
}

const ostrel::TypeInfo& OstrelTypeInfo(ostrel::detail::Tag<TokenModel>) {
  static const ostrel::TypeInfo info = ostrel::TypeInfoBuilder<TokenModel>()
                                           .Field("Image", &TokenModel::Image)
                                           .Field("SortingLayer", &TokenModel::SortingLayer)
                                           .Field("Template", &TokenModel::Template)
                                           .Build();
  return info;
}

// A linear scan, so the order of Materials decides between duplicate pairs. A matching pair that
// holds a null material also ends the search.
std::shared_ptr<ostrel::Material> Token3DPool::GetOpaqueMaterial(TokenTypes type) const {
  for (const auto& pair : Materials)
    if (pair.TokenType == type) return pair.Material;
  return nullptr;
}

// The order is a contract with the loader: entries 0 to 18 follow PiecesSlot and 19 to 22 follow
// its tokenSlots array. Moving a path without moving its slot would put a pool under the wrong
// type.
const std::array<const char*, 23>& Token3DManager::TerrainPoolPaths() {
  static const std::array<const char*, 23> paths = {
      "Prefabs/Terrain/PoolFull3DMesh_Fire",       "Prefabs/Terrain/PoolFull3DMesh_Bushes",
      "Prefabs/Terrain/PoolFull3DMesh_Rocks",      "Prefabs/Terrain/PoolFull3DMesh_Statue",
      "Prefabs/Terrain/PoolFull3DMesh_Webs",       "Prefabs/Terrain/PoolFull3DMesh_Rubbles",
      "Prefabs/Terrain/PoolFull3DMesh_Fog",        "Prefabs/Terrain/PoolFull3DMesh_Barrel",
      "Prefabs/Terrain/PoolFull3DMesh_Table",      "Prefabs/Terrain/PoolFull3DMesh_Logs",
      "Prefabs/Terrain/PoolFull3DMesh_Elevations", "Prefabs/Terrain/PoolFull3DMesh_Walls",
      "Prefabs/Terrain/PoolFull3DMesh_Fences",     "Prefabs/Terrain/PoolFull3DMesh_Trenches",
      "Prefabs/Terrain/PoolFull3DMesh_Pits",       "Prefabs/Terrain/PoolFull3DMesh_Fountains",
      "Prefabs/Terrain/PoolFull3DMesh_Ponds",      "Prefabs/Terrain/PoolFull3DMesh_Chests",
      "Prefabs/Terrain/PoolFull3DMesh_Barricades", "Prefabs/Terrain/PoolTokens3D_Terrain_Small_Circle",
      "Prefabs/Terrain/PoolTokens3D_Terrain_Large_Circle", "Prefabs/Terrain/PoolTokens3D_Terrain_Small_Rectangle",
      "Prefabs/Terrain/PoolTokens3D_Terrain_Edge",
  };
  return paths;
}

// The index must be 0 to 18, as nothing checks it. The order is that of the paths, not of the
// member declarations: slot 12 is Fences, although Pits is declared right after Walls. Returning
// the address lets the loader both test and assign the member.
ostrel::Ref<Common::PrefabPool>* Token3DManager::PiecesSlot(int index) {
  ostrel::Ref<Common::PrefabPool>* slots[19] = {
      &PoolPiecesFire,  &PoolPiecesBushes,     &PoolPiecesRocks,  &PoolPiecesStatues,  &PoolPiecesWebs,
      &PoolPiecesRubbles, &PoolPiecesFog,      &PoolPiecesBarrels, &PoolPiecesTables,  &PoolPiecesLogs,
      &PoolPiecesElevations, &PoolPiecesWalls, &PoolPiecesFences, &PoolPiecesTrenches, &PoolPiecesPits,
      &PoolPiecesFountains, &PoolPiecesPonds,  &PoolPiecesChests, &PoolPiecesBarricades};
  return slots[index];
}

void Token3DManager::LoadTerrainPrefabPools() {
  ostrel::Ref<Token3DPool>* tokenSlots[4] = {&PoolTerrainSmallCircleTokens, &PoolTerrainLargeCircleTokens,
                                             &PoolTerrainSmallRectangleTokens, &PoolTerrainEdgeTokens};
  const auto& paths = TerrainPoolPaths();
  for (size_t i = 0; i < paths.size(); ++i) {
    // The manager outlives adventures: pools of an earlier battleboard stay, so
    // every battleboard start does not add another copy of each.
    if (i < 19 ? static_cast<bool>(*PiecesSlot(static_cast<int>(i))) : static_cast<bool>(*tokenSlots[i - 19])) continue;
    std::shared_ptr<ostrel::ObjectTemplate> tmpl = ostrel::ObjectTemplate::Load(paths[i]);
    // One missing resource does not stop the rest. Its slot stays empty, so a later call tries
    // this path again.
    if (!tmpl) {
      Common::MOSKDebug::LogError(std::string("Token3DManager: missing terrain pool \"") + paths[i] + "\"", this);
      continue;
    }
    // The pool objects become children of the manager and so share its lifetime.
    ostrel::GameObject* go = ostrel::Instantiate(tmpl, transform());
    if (go == nullptr) continue;
    // Splits the table by pool kind. Index 22, for example, goes to tokenSlots[3], the edge
    // tokens.
    if (i < 19) {
      auto* pool = go->GetComponent<Common::PrefabPool>();
      if (pool == nullptr) Common::MOSKDebug::LogError(std::string("Token3DManager: no PrefabPool in \"") + paths[i] + "\"", this);
      *PiecesSlot(static_cast<int>(i)) = pool;
    } else {
      auto* pool = go->GetComponent<Token3DPool>();
      if (pool == nullptr) Common::MOSKDebug::LogError(std::string("Token3DManager: no Token3DPool in \"") + paths[i] + "\"", this);
      *tokenSlots[i - 19] = pool;
    }
  }
}

// The ranges do not overlap, so the order of the tests is free. Numbers in the same hundred can
// differ in pool: 101 is a large circle, 102 a small one. Gaps such as 108 give null.
Token3DPool* Token3DManager::GetTokenPool(TokenTypes tokenType) const {
  const int t = static_cast<int>(tokenType);
  if (t >= 1 && t <= 7) return PoolCircleTokens.get();
  if (t >= 31 && t <= 33) return PoolHexagonTokens.get();
  if (t == 50 || t == 51 || (t >= 102 && t <= 105)) return PoolTerrainSmallCircleTokens.get();
  if (t == 100 || t == 101 || t == 106 || t == 107) return PoolTerrainLargeCircleTokens.get();
  if (t >= 150 && t <= 155) return PoolTerrainSmallRectangleTokens.get();
  if (t >= 200 && t <= 203) return PoolTerrainEdgeTokens.get();
  return nullptr;
}

// Null has two meanings here: the type has no piece, or its pool is not loaded. Type 200 has an
// edge token but no piece.
Common::PrefabPool* Token3DManager::GetPiecesPool(TokenTypes tokenType) const {
  switch (static_cast<int>(tokenType)) {
    case 50: return PoolPiecesBushes.get();
    case 51: return PoolPiecesRocks.get();
    case 100: return PoolPiecesFog.get();
    case 101: return PoolPiecesPits.get();
    case 102: return PoolPiecesFire.get();
    case 103: return PoolPiecesStatues.get();
    case 104: return PoolPiecesRubbles.get();
    case 105: return PoolPiecesWebs.get();
    case 106: return PoolPiecesFountains.get();
    case 107: return PoolPiecesPonds.get();
    case 150: return PoolPiecesBarrels.get();
    case 151: return PoolPiecesTables.get();
    case 152: return PoolPiecesLogs.get();
    case 153: return PoolPiecesElevations.get();
    case 154: return PoolPiecesChests.get();
    case 155: return PoolPiecesBarricades.get();
    case 201: return PoolPiecesWalls.get();
    case 202: return PoolPiecesTrenches.get();
    case 203: return PoolPiecesFences.get();
    default: return nullptr;
  }
}

// Null when the type has no pool or its pool has no pair for it.
std::shared_ptr<ostrel::Material> Token3DManager::GetTokenMaterial(TokenTypes tokenType) const {
  Token3DPool* pool = GetTokenPool(tokenType);
  return pool != nullptr ? pool->GetOpaqueMaterial(tokenType) : nullptr;
}

// Answers from the number alone, so it is true even before the pools are loaded. The ranges must
// cover the same types as the cases of GetPiecesPool; 200 is left out in both.
bool Token3DManager::HasFull3DMeshPiece(TokenTypes tokenType) {
  const int t = static_cast<int>(tokenType);
  return t == 50 || t == 51 || (t >= 100 && t <= 107) || (t >= 150 && t <= 155) || (t >= 201 && t <= 203);
}

}  // namespace MOSK::VARN
