// Exploring a tile, placing a section's tiles and revealing battleboard
// terrain: routines of the adventure that the graph actions start and wait for.

#include <algorithm>

#include "content/user_collection.h"
#include "foundation/graphs/mosk_graph_extensions.h"
#include "foundation/moskdebug.h"
#include "foundation/moskplayerprefs.h"
#include "foundation/mosktools.h"
#include "foundation/prefab_pool.h"
#include "map/map_tile_manager.h"
#include "map/services.h"
#include "platform/engine/text/format.h"
#include "platform/engine/core/game_object.h"
#include "platform/engine/math/mathf.h"
#include "platform/engine/world/render.h"
#include "platform/engine/core/transform.h"
#include "platform/widgets/localization.h"
#include "scenario/adventure.h"
#include "scenario/game_controller.h"
#include "scenario/terrain_token_mode.h"

namespace MOSK::VARN {

using Common::MOSKDebug;
using Common::MOSKTools;

namespace {

constexpr const char* kPreReveal = "PRE_REVEAL";
constexpr const char* kRevealed = "REVEALED";
constexpr const char* kAdjacentTileExplored = "ADJACENT_TILE_EXPLORED";
constexpr const char* kAdjacentSectionId = "AdjacentSectionId";

IMessagePopup* MainDialog() {
  IUIGame* ui = ScenarioServices::UIGame();
  return ui != nullptr ? ui->MessageDialog() : nullptr;
}

ICameraController* Camera() {
  GameController* gc = GameController::Current();
  return gc != nullptr ? gc->CurrentCamera() : nullptr;
}

// Shows on the main dialog once it is free (a refused message is tried again
// the next frame) and waits until it closes.
ostrel::Routine ShowOnMainDialog(std::string text, PopupOptions placement, std::function<void()> finished) {
  for (;;) {
    IMessagePopup* popup = MainDialog();
    while (popup != nullptr && popup->IsShowingMessage()) {
      co_await ostrel::NextFrame();
      popup = MainDialog();
    }
    // Without a dialog the text goes out through ScenarioServices and the routine ends at once:
    // nothing is left to poll, so the caller goes on without waiting for the message to close.
    if (popup == nullptr) {
      ScenarioServices::ShowNormalMessage(nullptr, text, finished);
      co_return;
    }
    if (popup->ShowNormalMessage(text, placement, true, finished)) break;
    co_await ostrel::NextFrame();
  }
  for (IMessagePopup* popup = MainDialog(); popup != nullptr && popup->IsShowingMessage(); popup = MainDialog())
    co_await ostrel::NextFrame();
}

ostrel::Routine WaitWhileProcessing(ostrel::Ref<GameNode> node) {
  while (node && node->IsProcessing()) co_await ostrel::NextFrame();
}

// Lets callers raise an event, and wait on it, only where the node's graph uses it. A missing node
// or graph counts as no.
bool GraphUses(const GameNode* node, const char* eventName) {
  return node != nullptr && node->Fsm() != nullptr && Common::MOSKGraphExtensions::UsesEvent(node->Fsm(), eventName);
}

void SetEnemyBarLocked(bool locked) {
  if (GameController* gc = GameController::Current()) gc->SetIsEnemyBarLocked(locked);
}

}  // namespace

// Shows the optional message, then goes through the tile's spaces one at a time: pre-reveal event,
// camera move, reveal. On the way it gathers the sections next to the tile, which it sends to the
// adventure's graph after the last space and before the outro. A null message skips both the sound
// and the dialog.
ostrel::Routine Adventure::CoroutineExploreTile(Tile* tileIn, std::shared_ptr<IA_LocalizationPacket> message,
                                                bool skipAdjacentSectionEvent, bool skipOutro) {
  // The adventure can be destroyed while the routine is suspended; self is what tells, after a
  // wait, whether members may still be touched.
  ostrel::Ref<Adventure> self(this);
  ostrel::Ref<Tile> tile(tileIn);
  if (!tile) co_return;
  SetEnemyBarLocked(true);
  if (tile->ExploreNode) tile->ExploreNode->Hide(true);
  tile->SetSepiaTone(false, true);
  if (message)
    if (IScenarioAudio* audio = ScenarioServices::Audio()) audio->PlayRevealTile();
  co_await ostrel::WaitForSeconds(kDialogDelayBeat);
  if (!self || !tile) co_return;

  if (message) {
    message->ResolveArguments();
    ostrel::Routine shown = ShowOnMainDialog(message->LocalizedValue, PopupOptions{}, [this] { OnMessageDialogFinished(); });
    co_await std::move(shown);
    if (!self) co_return;
    LogMessage(message.get());
  }

  _adjacentSectionIds.clear();
  const int ownSection = tile->Section ? tile->Section->Id : -1;
  for (const auto& space : tile->Spaces) {
    if (!space) continue;
    if (ostrel::Ref<GameNode> node = space->Node) {
      if (GraphUses(node.get(), kPreReveal)) {
        node->RaiseEvent(kPreReveal);
        ostrel::Routine wait = WaitWhileProcessing(node);
        co_await std::move(wait);
      }
      if (!self || !node) co_return;
      if (ICameraController* camera = Camera()) camera->MoveCameraTo(node->transform()->position(), kDelay1Second);
      // Only a node whose graph uses the event is revealed here; the camera visits the others, but
      // this routine leaves them as they are.
      if (GraphUses(node.get(), kRevealed)) {
        node->Reveal();
        node->RaiseEvent(kRevealed);
        ostrel::Routine wait = WaitWhileProcessing(node);
        co_await std::move(wait);
      }
      if (!self || !tile) co_return;
    }
    if (skipAdjacentSectionEvent || !space) continue;
    for (const auto& connected : space->ConnectedSpaces) {
      if (!connected || !connected->Tile || !connected->Tile->Section) continue;
      const int id = connected->Tile->Section->Id;
      // An id goes in once, and the tile's own section never. For a tile in section 4 with
      // neighbours in 4, 4, 7 and 7 the list ends as {7}.
      if (id != ownSection && std::find(_adjacentSectionIds.begin(), _adjacentSectionIds.end(), id) == _adjacentSectionIds.end())
        _adjacentSectionIds.push_back(id);
    }
  }

  if (!skipAdjacentSectionEvent && !_adjacentSectionIds.empty()) {
    ostrel::graphs::FsmComponent* graph = GetFSM();
    auto* variable = graph != nullptr && graph->fsm() != nullptr ? graph->fsm()->variables().FindInt(kAdjacentSectionId) : nullptr;
    if (variable != nullptr && Common::MOSKGraphExtensions::UsesEvent(graph, kAdjacentTileExplored)) {
      // The loop walks a copy, because the member list may be rebuilt by another exploration while
      // an event is being processed.
      const std::vector<int> ids = _adjacentSectionIds;
      for (int id : ids) {
        // The graph learns the section through this one variable, so it is set before the event,
        // and each event is finished before the next id overwrites it.
        variable->SetValue(id);
        ostrel::Routine processed = CoroutineProcessEvent(kAdjacentTileExplored);
        co_await std::move(processed);
        if (!self) co_return;
      }
    }
  }

  if (!skipOutro) {
    ostrel::Routine shown = ShowOnMainDialog(ostrel::ui::Localization::Get(_messageJourneyContinues.Key), PopupOptions{},
                                             [this] { OnMessageDialogFinished(); });
    co_await std::move(shown);
    if (!self) co_return;
  }
  SetEnemyBarLocked(false);
}

// Places the section's hidden tiles one by one, each with its own message, then moves the camera
// over their exploration nodes, reveals these and shows a closing message. Visible tiles and the
// listed ids are passed over; std::nullopt ignores none. With nothing to place it ends before any
// message or camera move.
ostrel::Routine Adventure::CoroutineRevealSection(Section* sectionIn, std::optional<std::vector<int>> tileIdsToIgnore) {
  ostrel::Ref<Adventure> self(this);
  ostrel::Ref<Section> section(sectionIn);
  if (!section) co_return;
  _sectionTilesRevealList.clear();
  for (const auto& tile : section->Tiles) {
    if (!tile || tile->IsVisible()) continue;
    if (tileIdsToIgnore && std::find(tileIdsToIgnore->begin(), tileIdsToIgnore->end(), tile->Id()) != tileIdsToIgnore->end())
      continue;
    tile->SetSepiaTone(false, false);
    if (MapTileManager::IsInitialized()) MapTileManager::Instance()->PerformCloudReveal(tile.get());
    _sectionTilesRevealList.push_back(tile);
  }
  if (_sectionTilesRevealList.empty()) co_return;

  IA_LocalizationPacket packet("UI_SECTION_REVEAL_PLACE_TILE_FORMATTED", LocalizationFilterType::RawText);
  // Read before the first wait, as the section is not looked at again afterwards. It is the camera
  // target if no placed tile has an exploration node.
  const ostrel::Vector4 sphere = section->BoundingSphere();
  // The member list is used up by the loop below; this copy keeps the tiles for the closing steps.
  const std::vector<ostrel::Ref<Tile>> revealed = _sectionTilesRevealList;

  auto touchesShownBoard = [](const Tile* tile) {
    for (const auto& space : tile->Spaces) {
      if (!space) continue;
      for (const auto& other : space->ConnectedSpaces)
        if (other && other->Tile && other->Tile.get() != tile && other->Tile->IsVisible()) return true;
    }
    return false;
  };
  while (!_sectionTilesRevealList.empty()) {
    // Sorted again each round, since a tile just placed can give the next ones a visible
    // neighbour. If A touches the board and B only touches A, the list {B, A} becomes {A, B}, and
    // B qualifies once A is shown. The stable sort keeps the section's order among equals.
    std::stable_sort(_sectionTilesRevealList.begin(), _sectionTilesRevealList.end(),
                     [&](const ostrel::Ref<Tile>& a, const ostrel::Ref<Tile>& b) {
                       return (a && touchesShownBoard(a.get())) && !(b && touchesShownBoard(b.get()));
                     });
    ostrel::Ref<Tile> tile = _sectionTilesRevealList.front();
    _sectionTilesRevealList.erase(_sectionTilesRevealList.begin());
    if (!tile) continue;
    if (ICameraController* camera = Camera()) camera->MoveCameraTo(tile->Bounds().center, kDelay1Second);
    co_await ostrel::WaitForSeconds(delayTileHighlight);
    if (!self || !tile) co_return;
    tile->SetVisibility(true, true);
    if (auto material = tile->SharedMaterial()) material->SetRenderQueue(Tile::kRenderQueueHighlighted);
    IUIGame* ui = ScenarioServices::UIGame();
    ITileCallout* callout = ui != nullptr ? ui->TileCallout() : nullptr;
    if (callout != nullptr) {
      callout->Load(tile->Model.get(), tile->GetCalloutPosition());
      callout->Show();
    }
    co_await ostrel::WaitForSeconds(delayTileHighlight);
    if (!self || !tile) co_return;
    tile->SetHighlight(true);
    packet.GetInsert(0).Filter = LocalizationFilterType::RawText;
    packet.GetInsert(0).RawText = tile->gameObject()->name();
    packet.ResolveArguments();
    ostrel::Routine shown = ShowOnMainDialog(packet.LocalizedValue, PopupOptions{}, [this] { OnMessageDialogFinished(); });
    co_await std::move(shown);
    if (!self || !tile) co_return;
    LogMessage(&packet);
    if (auto material = tile->SharedMaterial()) material->SetRenderQueue(-1);
    tile->SetHighlight(false);
    if (callout != nullptr) callout->Hide();
    // A placed tile stays in sepia until CoroutineExploreTile takes the tone off.
    tile->SetSepiaTone(true, true);
    co_await ostrel::WaitForSeconds(delayCalloutAnim);
    if (!self) co_return;
  }

  // The camera goes over the exploration nodes of the new tiles.
  ostrel::Vector3 target(sphere.x, sphere.y, sphere.z);
  std::optional<float> zoom;
  int nodes = 0;
  ostrel::Vector3 sum(0, 0, 0);
  for (const auto& tile : revealed)
    if (tile && tile->ExploreNode) {
      sum = sum + tile->ExploreNode->transform()->position();
      ++nodes;
    }
  ICameraController* camera = Camera();
  if (nodes > 0) {
    target = sum / static_cast<float>(nodes);
    // More nodes give a lower percentage: 1 node gives 0.8, 3 give 0.4, and from 5 on the clamp
    // holds it at 0. The min below keeps the camera's present zoom if that is already lower.
    const float fraction = ostrel::Mathf::Clamp01(1.0f - static_cast<float>(nodes) / 5.0f);
    zoom = camera != nullptr ? std::min(camera->ZoomPercentage(), fraction) : fraction;
  }
  if (camera != nullptr) camera->MoveCameraTo(target, kDelay1Second, zoom);
  // As long as the camera's move, so the tokens are revealed once it has arrived.
  co_await ostrel::WaitForSeconds(kDelay1Second);
  if (!self) co_return;

  for (const auto& tile : revealed)
    if (tile && tile->ExploreNode) tile->ExploreNode->Reveal();
  const ::LocalizationPacket& key = revealed.size() == 1 ? _messagePlaceExploreTokensSingular : _messagePlaceExploreTokensPlural;
  ostrel::Routine shown =
      ShowOnMainDialog(ostrel::ui::Localization::Get(key.Key), PopupOptions{}, [this] { OnMessageDialogFinished(); });
  co_await std::move(shown);
  if (!self) co_return;
  LogMessage(key.Key);
  for (const auto& tile : revealed)
    if (tile) tile->SetHighlight(false);
}

// Reveals the given nodes, reports them in one message placed at their centre, and after it closes
// takes the highlights off and sets the pieces to flat or 3D. Random nodes get their terrain on
// the way. With std::nullopt, or when no node could be revealed, it ends without a message.
ostrel::Routine Adventure::CoroutineRevealTerrains(std::optional<std::vector<ostrel::Ref<GameNode>>> terrainNodes) {
  ostrel::Ref<Adventure> self(this);
  if (!terrainNodes) co_return;
  ostrel::Vector3 focus(0, 0, 0);
  std::vector<std::pair<int, int>> counts;  // terrain id, count; in the order first met
  std::vector<ostrel::Ref<GameNode>> revealed;
  IHighlightServices* highlights = MapServices::Highlights();
  for (const ostrel::Ref<GameNode>& node : *terrainNodes) {
    if (!node) continue;
    if (node->IsRandomTerrain) {
      TerrainNodeModel* model = GameNode::GetRandomTerrainType();
      // The node stays hidden and out of the counts, the focus and the report; the loop goes on
      // with the others.
      if (model == nullptr) {
        MOSKDebug::LogError("Unable to find an eligible terrain model for this node", node->gameObject());
        continue;
      }
      node->TerrainModel = model;
      if (ostrel::graphs::FsmComponent* graph = node->Fsm()) {
        // The template is loaded and its graph started before the node is revealed. The node is
        // tested again because loading can suspend.
        ostrel::Routine load = model->Template.LoadAsync();
        co_await std::move(load);
        if (!self || !node) co_return;
        if (auto tmpl = model->Template.Asset()) {
          graph->SetFsmTemplate(tmpl);
          if (graph->fsm() != nullptr) graph->fsm()->Start();
        }
      }
      node->Token3DType = model->TokenType;
    }
    // Nodes are grouped by model id. One without a model is still revealed and counts for the
    // focus, but has no line in the report.
    if (const TerrainNodeModel* model = node->TerrainModel.get()) {
      auto it = std::find_if(counts.begin(), counts.end(), [&](const auto& c) { return c.first == model->Id(); });
      if (it == counts.end()) counts.emplace_back(model->Id(), 1);
      else ++it->second;
    }
    const ostrel::Vector3 p = node->transform()->position();
    focus = focus + p;
    node->Reveal();
    revealed.push_back(node);
    // The highlight is kept on the node so that it can go back to the pool after the message.
    if (Common::PrefabPool* pool = highlights != nullptr ? highlights->PoolLocationHighlights() : nullptr)
      if (ostrel::GameObject* h = pool->Spawn(ostrel::Vector3(p.x, p.y, -0.01f), node->transform()->rotation()))
        node->Highlight = h;
  }
  // Nodes left out (none eligible) are not part of the focus; with none revealed nothing is shown.
  if (revealed.empty()) co_return;
  // The count is above zero here. Nodes at (0, 0), (2, 0), (4, 3) and (6, 0) give the focus (3,
  // 0.75).
  focus = focus / static_cast<float>(revealed.size());

  _sb.clear();
  for (const auto& [id, count] : counts) {
    const TerrainNodeModel* model = UserCollectionManager::GetTerrainNode(id, false);
    if (model == nullptr) continue;
    const std::string& nameKey = count == 1 ? model->NameKey : model->NameKeyPlural;
    _sb += ostrel::Format("\t{0} {1}\n", count, ostrel::ui::Localization::Get(nameKey));
    // The log gets a line per terrain, apart from the popup's joint text, and carries the name as
    // a key rather than as translated text.
    IA_LocalizationPacket line("UI_REVEAL_TERRAIN_LOG_FORMATTED", LocalizationFilterType::RawText);
    line.GetInsert(0).RawText = MOSKTools::GetNumeralString(count);
    line.GetInsert(1).Filter = LocalizationFilterType::LocalizationKey;
    line.GetInsert(1).LocalizationKey = ::LocalizationPacket(nameKey);
    line.GetInsert(1).CompressedStringData = nameKey;
    line.ResolveArguments();
    LogMessage(&line);
  }

  IA_LocalizationPacket report("UI_TERRAIN_NODES_REVEAL_FORMATTED", LocalizationFilterType::RawText);
  report.GetInsert(0).RawText = _sb;
  report.ResolveArguments();
  PopupOptions placement;
  placement.UseWorldPosition = true;
  placement.Pivot = PopupCenterOn::Top;
  placement.WorldPosition = focus;
  ostrel::Routine shown = ShowOnMainDialog(report.LocalizedValue, placement, [this] { OnMessageDialogFinished(); });
  co_await std::move(shown);
  if (!self) co_return;

  // The raw pointers are gathered after the last wait and used at once, so no suspension lies in
  // between in which a node could go away.
  std::vector<GameNode*> nodes;
  for (const auto& node : revealed) {
    if (!node) continue;
    if (node->Highlight) {
      if (Common::PrefabPool* pool = highlights != nullptr ? highlights->PoolLocationHighlights() : nullptr)
        pool->Return(node->Highlight.get());
      node->Highlight.Reset();
    }
    nodes.push_back(node.get());
  }
  // The second argument asks for 3D pieces: the classic preference turns it off, and a preference
  // never set is read as false and gives 3D.
  SetTerrainTokenMode(&nodes, !Common::MOSKPlayerPrefs::GetBool("PREF_BB_CLASSIC", false));
}

}  // namespace MOSK::VARN
