#pragma once
// The pools of the board's tokens: per token type the pool of its flat
// token, for terrain the pool of its full 3D piece, and the token materials.

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "foundation/prefab_pool.h"
#include "map/content_view.h"
#include "platform/engine/core/component.h"
#include "platform/engine/core/object.h"
#include "platform/engine/world/asset_fields.h"
#include "platform/engine/io/reflection.h"
#include "platform/engine/world/render.h"

namespace MOSK::VARN {

struct TokenMaterialPair {
  TokenTypes TokenType = static_cast<TokenTypes>(0);
  std::shared_ptr<ostrel::Material> Material;
};

class Token3DPool : public ostrel::Behaviour {
 public:
  ostrel::Ref<Common::PrefabPool> Pool;
  ostrel::Ref<Common::PrefabPool> PoolFX;
  std::vector<TokenMaterialPair> Materials;
  std::shared_ptr<ostrel::Material> WhiteMaterialsTrans;

  // The first pair's material for the type; null when none.
  std::shared_ptr<ostrel::Material> GetOpaqueMaterial(TokenTypes type) const;
  std::shared_ptr<ostrel::Material> GetTransparentMaterial(const ostrel::Color& /*color*/) const {
    return WhiteMaterialsTrans;
  }
};

class Token3DManager : public ostrel::Behaviour {
 public:
  ostrel::Ref<Token3DPool> PoolCircleTokens;
  ostrel::Ref<Token3DPool> PoolHexagonTokens;
  ostrel::Ref<Token3DPool> PoolTerrainSmallCircleTokens;
  ostrel::Ref<Token3DPool> PoolTerrainLargeCircleTokens;
  ostrel::Ref<Token3DPool> PoolTerrainSmallRectangleTokens;
  ostrel::Ref<Token3DPool> PoolTerrainEdgeTokens;
  ostrel::Ref<Common::PrefabPool> PoolPiecesFire, PoolPiecesBushes, PoolPiecesRocks, PoolPiecesStatues,
      PoolPiecesWebs, PoolPiecesRubbles, PoolPiecesFog, PoolPiecesBarrels, PoolPiecesTables, PoolPiecesLogs,
      PoolPiecesElevations, PoolPiecesWalls, PoolPiecesPits, PoolPiecesFountains, PoolPiecesPonds,
      PoolPiecesChests, PoolPiecesBarricades, PoolPiecesFences, PoolPiecesTrenches;

  // The 23 resources, in load order.
  static const std::array<const char*, 23>& TerrainPoolPaths();

  // Instantiates each pool template under this object and takes its pool; a
  // missing resource or pool is logged by path and its pool stays empty.
  void LoadTerrainPrefabPools();
  Token3DPool* GetTokenPool(TokenTypes tokenType) const;
  Common::PrefabPool* GetPiecesPool(TokenTypes tokenType) const;
  std::shared_ptr<ostrel::Material> GetTokenMaterial(TokenTypes tokenType) const;
  static bool HasFull3DMeshPiece(TokenTypes tokenType);
  int GetColor(TokenTypes /*tokenType*/) const { return 0; }

 private:
  friend const ostrel::TypeInfo& OstrelTypeInfo(ostrel::detail::Tag<Token3DManager>);
  ostrel::Ref<Common::PrefabPool>* PiecesSlot(int index);
};

// The token of a node kind: its picture, sorting layer and graph template.
class TokenModel : public ostrel::ScriptableObject {
 public:
  RuntimeSprite Image;
  int32_t SortingLayer = 0;
  RuntimeFsmTemplate Template;
  TokenModel() = default;
};

OSTREL_FIELDS(TokenMaterialPair, TokenType, Material)
const ostrel::TypeInfo& OstrelTypeInfo(ostrel::detail::Tag<Token3DPool>);
const ostrel::TypeInfo& OstrelTypeInfo(ostrel::detail::Tag<Token3DManager>);
const ostrel::TypeInfo& OstrelTypeInfo(ostrel::detail::Tag<TokenModel>);

}  // namespace MOSK::VARN
