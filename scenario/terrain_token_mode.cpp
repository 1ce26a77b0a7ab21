/*
 * Switches terrain between its flat token and its full mesh, one node at a time or in a batch. The
 * adventure overload gathers nodes and hands them to the list overload, which runs the single-node
 * one on each and then switches the rivers once, even when the list is null or empty.
 */
#include "scenario/terrain_token_mode.h"

#include "map/nodes.h"
#include "platform/engine/core/game_object.h"
#include "platform/engine/world/render.h"
#include "platform/engine/core/transform.h"
#include "scenario/adventure.h"
#include "scenario/game_services.h"
#include "scenario/services.h"

namespace MOSK::VARN {

namespace {
void SetRivers(bool isFull3D) {
  if (IBattleboardScenery* board = GameSceneServices::Battleboard()) board->SetRiverVisibility(isFull3D);
}
}  // namespace

void SetTerrainTokenMode(GameNode* node, bool isFull3D) {
  if (node == nullptr || node->NodeType != GameNodeTypes::Terrain) return;
  const TerrainNodeModel* model = node->TerrainModel.get();
  const bool river = model != nullptr && model->IsRiver();
  ostrel::GameObject* token = node->Token3D();
  if (token != nullptr) {
    // A river token's object stays active and just its mesh renderer is switched, so the token's
    // children and other components are left as they were.
    if (river) {
      if (auto* renderer = token->GetComponent<ostrel::MeshRenderer>()) renderer->SetEnabled(!isFull3D);
    } else {
      token->SetActive(!isFull3D);
    }
  }
  if (ostrel::GameObject* mesh = node->Full3DMesh()) {
    mesh->SetActive(isFull3D);
    if (isFull3D && node->IsUnique)
      if (auto* effect = mesh->GetComponentInChildren<ostrel::ParticleSystem>(true)) effect->gameObject()->SetActive(true);
  } else if (isFull3D && token != nullptr && !river) {
    // Without a mesh there is nothing to replace the token, so this undoes the SetActive(false)
    // above; otherwise the terrain would vanish in full 3D.
    token->SetActive(true);
  }
  // A pit opens when full 3D is on and the node is visible; going back to flat closes it either
  // way.
  if (model != nullptr && model->IsPit())
    if (IBattleboardScenery* board = GameSceneServices::Battleboard())
      board->SetPitVisibility(node->PitInfo.BoardIndex, node->PitInfo.PitIndex, isFull3D && node->IsVisible());
  if (isFull3D)
    if (IScenarioAudio* audio = ScenarioServices::Audio()) audio->PlayBoardElementPoof();
}

void SetTerrainTokenMode(const std::vector<GameNode*>* terrainNodes, bool isFull3D) {
  if (terrainNodes != nullptr)
    for (GameNode* node : *terrainNodes) SetTerrainTokenMode(node, isFull3D);
  SetRivers(isFull3D);
}

void SetTerrainTokenMode(Adventure* adventure, bool isFull3D) {
  std::vector<GameNode*> nodes;
  if (adventure != nullptr) {
    ostrel::Transform* root = adventure->transform();
    for (int i = 0; i < root->childCount(); ++i)
      if (GameNode* node = root->GetChild(i)->gameObject()->GetComponent<GameNode>()) nodes.push_back(node);
  }
  SetTerrainTokenMode(&nodes, isFull3D);
}

}  // namespace MOSK::VARN
