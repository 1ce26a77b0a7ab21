/*
 * Moves the running adventure's state into a SerializedAdventure and, from a saved game, back onto
 * the live objects. Capturing merges into the record it is given: map and board records are
 * matched by id and updated or added, while enemy groups, threat events and reservations are
 * rebuilt from the live lists. The adventure's type picks the path both ways: Normal goes through
 * map sections, tiles and spaces, any other type through the adventure's direct children and the
 * battleboard manager. Restoring depends on order: map or boards come first, then the scene data,
 * then the groups and threat events that are looked up among live objects. Faulty saved values are
 * mostly logged and then skipped, clamped or defaulted, so one bad record does not stop the rest.
 */
#include "scenario/adventure_capture.h"

#include <algorithm>
#include <unordered_set>

#include "content/user_collection.h"
#include "foundation/moskdebug.h"
#include "foundation/moskplayerprefs.h"
#include "foundation/mosktools.h"
#include "map/map_builder.h"
#include "map/nodes.h"
#include "map/section.h"
#include "map/tile.h"
#include "map/tile_bucket.h"
#include "map/tokens.h"
#include "platform/engine/core/game_object.h"
#include "platform/engine/io/json_utility.h"
#include "platform/engine/core/transform.h"
#include "scenario/adventure.h"
#include "scenario/battleboard.h"
#include "scenario/enemy_group.h"
#include "scenario/game_controller.h"
#include "scenario/game_data.h"
#include "scenario/game_fsm_variables.h"
#include "scenario/game_serializer.h"
#include "scenario/master_message_cache.h"
#include "scenario/services.h"
#include "scenario/terrain_token_mode.h"
#include "scenario/threat_event.h"

namespace MOSK::VARN {

using Common::MOSKDebug;

namespace {

// Gives a reference into the vector, so the caller must finish with it before the next record is
// added, which may move the elements. `fresh` is used only when the id is new; an existing record
// keeps the fields the caller does not overwrite.
template <class R>
R& FindOrAdd(std::vector<R>& list, int id, R fresh) {
  for (R& r : list)
    if (r.Id == id) return r;
  list.push_back(std::move(fresh));
  return list.back();
}

// Null means no record has the id. The pointer is into the list and holds only while the list is
// neither changed nor destroyed.
template <class R>
const R* FindRecord(const std::vector<R>& list, int id) {
  for (const R& r : list)
    if (r.Id == id) return &r;
  return nullptr;
}

// The ids one capture has met, by kind. Records are keyed by id alone (the
// map builder's restore reads them so), so a second tile, space or node with
// an id already captured would overwrite the first or land on its place:
// the first keeps the record and the second is reported.
class CapturedIds {
 public:
  // Only the pointer to the kind is kept, so the text must outlive this object; the callers pass
  // literals.
  explicit CapturedIds(const char* kind) : kind_(kind) {}
  // Asking also registers the id: the first call for 7 returns true, the next one for 7 logs and
  // returns false. Call it once per object, just before capturing it.
  bool First(int id, const ostrel::Object* context) {
    if (ids_.insert(id).second) return true;
    MOSKDebug::LogError(std::string("Adventure capture: a second ") + kind_ + " record with id " + std::to_string(id) +
                            "; the first is kept",
                        context);
    return false;
  }

 private:
  const char* kind_;
  std::unordered_set<int> ids_;
};

// Whether the list holds a second record of an id. A file may; only the
// first of each id is restored.
template <class R>
bool HasRepeatedIds(const std::vector<R>& list) {
  std::unordered_set<int> ids;
  for (const R& r : list)
    if (!ids.insert(r.Id).second) return true;
  return false;
}

template <class R>
void DropRepeatedIds(std::vector<R>& list) {
  if (!HasRepeatedIds(list)) return;
  std::unordered_set<int> ids;
  // The set is captured by reference, so copies of the predicate made inside remove_if still share
  // the ids met. Survivors keep their order: ids 4, 7, 4 become 4, 7.
  list.erase(std::remove_if(list.begin(), list.end(), [&](const R& r) { return !ids.insert(r.Id).second; }), list.end());
}

// The list with the first record of each id, each later one logged; `list`
// itself when it has no repeats, else a copy kept in `firsts`.
template <class R>
const std::vector<R>& FirstRecords(const std::vector<R>& list, const char* kind, std::vector<R>& firsts) {
  // The result refers either to `list` or to `firsts`, so the caller must keep both alive for as
  // long as it reads the result.
  if (!HasRepeatedIds(list)) return list;
  firsts.clear();
  std::unordered_set<int> ids;
  for (const R& r : list) {
    if (ids.insert(r.Id).second) {
      firsts.push_back(r);
    } else {
      MOSKDebug::LogError(std::string("Saved adventure holds a second ") + kind + " record with id " + std::to_string(r.Id) +
                          "; the first is restored");
    }
  }
  return firsts;
}

// The node's graph captured into the record's previous capture. A node
// without a graph keeps a record of defaults: a nested record is written with
// its defaults, never as null (reading still accepts null from older files).
void CaptureNodeGraph(const Node* node, ostrel::Json& fsm) {
  const ostrel::graphs::FsmComponent* graph = node->Fsm();
  if (graph == nullptr) {
    // A record that already holds an object keeps it untouched; defaults are written only over
    // null or another non-object value.
    if (!fsm.is_object()) fsm = ostrel::JsonUtility::ToJsonValue(Common::SavedFsm{});
    return;
  }
  Common::SavedFsm saved;
  // The previous capture is read first, so SerializeFsm works on top of it. A failed read may have
  // filled `saved` in part, hence the reset to defaults.
  if (fsm.is_object()) {
    std::string error;
    if (!ostrel::JsonUtility::TryFromJsonOverwrite(fsm.dump(), saved, &error)) saved = Common::SavedFsm{};
  }
  // When SerializeFsm returns false the record keeps the JSON it had before.
  if (Common::FsmSerializer::SerializeFsm(graph, saved)) fsm = ostrel::JsonUtility::ToJsonValue(saved);
}

// Serves both board nodes and map spaces. It leaves the id, tile and space index alone; those are
// set when the record is created, as -1 and -1 for a board node.
void CaptureEncounter(const GameNode* node, SerializedEncounter& e) {
  e.Position = node->transform()->position();
  e.IsVisible = node->IsVisible();
  e.NodeType = static_cast<int>(node->NodeType);
  e.TokenType = static_cast<int>(node->Token3DType);
  CaptureNodeGraph(node, e.Fsm);
}

void CaptureBattleboard(Adventure* adventure, SerializedAdventure& r) {
  // Without a manager, a weather controller or visuals, the matching fields keep what the record
  // already held.
  if (Battleboard::BBManager::IsInitialized()) {
    Battleboard::BBManager* bb = Battleboard::BBManager::Instance();
    if (bb->WeatherEffectsController) {
      r.Board1_Weather = bb->WeatherEffectsController->GetBoard1Effect();
      r.Board2_Weather = bb->WeatherEffectsController->GetBoard2Effect();
    }
    if (bb->Visuals) {
      const auto& v = bb->Visuals->BoardsVisibility();
      r.BattleboardsVisibility = {v[0], v[1]};
    }
  }
  CapturedIds encounters("encounter"), terrain("terrain"), tokens("token");
  ostrel::Transform* root = adventure->transform();
  // Only direct children of the adventure are visited, and RestoreBattleboard walks them the same
  // way, so a node nested deeper is neither captured nor restored here.
  for (int i = 0; i < root->childCount(); ++i) {
    GameNode* node = root->GetChild(i)->gameObject()->GetComponent<GameNode>();
    if (node == nullptr) continue;
    switch (node->NodeType) {
      case GameNodeTypes::Encounter:
      case GameNodeTypes::Threat:
        // Encounter and Threat nodes share one id set and one record list, so an encounter 5 and a
        // threat 5 count as repeats. The break leaves only the switch; the loop goes on with the
        // next child.
        if (!encounters.First(node->EncounterId, node->gameObject())) break;
        CaptureEncounter(node, FindOrAdd(r.Encounters, node->EncounterId, SerializedEncounter(node->EncounterId, -1, -1)));
        break;
      case GameNodeTypes::Terrain: {
        if (node->TerrainId < 0) {
          MOSKDebug::LogError("Detected a terrain node without an assigned unique terrain id", node->gameObject());
          break;
        }
        if (!terrain.First(node->TerrainId, node->gameObject())) break;
        SerializedTerrain& t = FindOrAdd(r.Terrain, node->TerrainId, SerializedTerrain(node->TerrainId));
        // Without a model the record keeps its earlier or default ModelId.
        if (node->TerrainModel) t.ModelId = node->TerrainModel->Id();
        t.Position = node->transform()->position();
        t.IsVisible = node->IsVisible();
        t.IsUnique = node->IsUnique;
        t.TokenType = static_cast<int>(node->Token3DType);
        t.State = 0;
        break;
      }
      case GameNodeTypes::Darkness: {
        // The sign test comes first, so nodes with a negative id are passed over silently and
        // never enter the set, where the second of them would be reported as a repeat.
        if (node->UniqueTokenId < 0 || !tokens.First(node->UniqueTokenId, node->gameObject())) break;
        SerializedToken& t = FindOrAdd(r.NormalTokens, node->UniqueTokenId, SerializedToken(node->UniqueTokenId));
        t.Position = node->transform()->position();
        t.IsVisible = node->IsVisible();
        break;
      }
      default:
        break;
    }
  }
}

// Section and tile placement is written once, when the record is first made; visibility,
// exploration and encounters are refreshed on every capture. Records of sections or tiles that the
// map does not hold now are left in place.
void CaptureMap(const Map* map, SerializedAdventure& r) {
  if (map == nullptr) return;
  CapturedIds sections("section"), tiles("tile"), encounters("encounter");
  for (const auto& section : map->Sections) {
    if (!section || !sections.First(section->Id, section->gameObject())) continue;
    if (FindRecord(r.Sections, section->Id) == nullptr) {
      SerializedSection s(section->Id);
      s.Position = section->transform()->position();
      s.LocalRotations = section->LocalRotations;
      r.Sections.push_back(s);
    }
    for (const auto& tile : section->Tiles) {
      if (!tile) continue;
      const int id = tile->Id();
      // A second tile of one id is left out with its spaces: its encounters
      // would be restored onto the first tile's spaces.
      if (!tiles.First(id, tile->gameObject())) continue;
      // `t` points into r.Tiles. It stays valid below because nothing is added to that list until
      // the next tile; encounters go into a list of their own.
      SerializedTile* t = nullptr;
      for (SerializedTile& existing : r.Tiles)
        if (existing.Id == id) t = &existing;
      if (t == nullptr) {
        SerializedTile fresh(id, section->Id);
        fresh.Position = tile->transform()->position();
        fresh.LocalRotations = tile->LocalRotations;
        // The tile's place on the hex grid is taken from its first hex. A tile with no hexes, or
        // an empty first one, gets the default coordinate.
        const HexCube g = tile->Hexes.empty() || !tile->Hexes[0] ? HexCube() : tile->Hexes[0]->GlobalCoords;
        fresh.StartHexGlobalCoord = ostrel::Vector3Int(g.X, g.Y, g.Z);
        r.Tiles.push_back(fresh);
        t = &r.Tiles.back();
      }
      t->Visible = tile->IsVisible();
      t->IsExplored = tile->IsExplored();
      for (int i = 0; i < tile->GetSpaceCount(); ++i) {
        TileSpace* space = tile->GetSpace(i);
        if (space == nullptr || space->EncounterId < 0) continue;
        // The ids are checked across the whole map, not per tile. A space without a node is
        // reported against its tile.
        if (!encounters.First(space->EncounterId, space->Node ? space->Node->gameObject() : tile->gameObject())) continue;
        // The record is made even when the space has no node, so it at least tells the tile id and
        // the index of the space on it.
        SerializedEncounter& e = FindOrAdd(r.Encounters, space->EncounterId, SerializedEncounter(space->EncounterId, id, i));
        if (space->Node) CaptureEncounter(space->Node.get(), e);
      }
    }
  }
}

// Starts from an empty record each time, so nothing of an earlier capture of the group survives. A
// missing model or logic is saved as -1.
SerializedEnemyGroup CaptureGroup(const EnemyGroup* g) {
  SerializedEnemyGroup s;
  s.Id = g->Model ? g->Model->Id() : -1;
  s.IsExhausted = g->IsExhausted();
  s.WasGenerated = g->WasGenerated;
  s.UniqueTokenId = g->UniqueTokenId();
  s.StartingUnitCount = g->UnitStartCount();
  s.AttackReduction = g->AttackReduction();
  s.LogicGameObjectId = g->Logic ? g->Logic->Id : -1;
  // Each bonus id is saved once, in the order first met: bonuses 3, 5, 3 give 3, 5. A group
  // holding one bonus twice therefore gets it back once.
  if (const auto* bonuses = g->ActiveBonuses())
    for (const auto& b : *bonuses)
      if (b && std::find(s.BonusIds.begin(), s.BonusIds.end(), b->Id()) == s.BonusIds.end()) s.BonusIds.push_back(b->Id());
  // The start count is held within the unit slots so that the getters are asked only for existing
  // units. The three lists run in parallel: entry i of each belongs to unit i.
  const int units = std::clamp(g->UnitStartCount(), 0, EnemyGroup::kUnitSlots);
  for (int i = 0; i < units; ++i) {
    s.UnitHealth.push_back(g->GetUnitHealth(i));
    s.UnitArmor.push_back(g->GetUnitArmor(i));
    s.UnitSorcery.push_back(g->GetUnitSorcery(i));
  }
  // Without bonuses: the restore adds the saved bonuses on top again.
  s.SpecifiedMaxHealth = g->WasGenerated ? -1 : g->GetMaxUnitHealth(false);
  // A generated group gets -1 for all three maxima, since RestoreGroups respawns it from its model
  // and passes these values on only for groups that were not generated.
  s.SpecifiedMaxArmor = g->WasGenerated ? -1 : g->GetMaxUnitArmor(false);
  s.SpecifiedMaxSorcery = g->WasGenerated ? -1 : g->GetMaxUnitSorcery(false);
  s.ActivationOverride = g->ActivationOverrideId;
  return s;
}

// --- Restore ---------------------------------------------------------------------

std::string ResolveCompressed(const std::string& compressed, const char* what) {
  // An unreadable entry is logged, cut to its first 80 characters, and yields an empty string,
  // which RestoreTexts handles like a missing text.
  std::optional<Common::LogEntry> entry = MasterMessageCache::DecompressMessage(compressed);
  if (!entry) {
    MOSKDebug::LogError(std::string("Unable to read the saved ") + what + ": " + compressed.substr(0, 80));
    return {};
  }
  return entry->ResolveLocalization();
}

void RestoreTexts(const SerializedGame& game) {
  IUIGame* ui = ScenarioServices::UIGame();
  if (ui == nullptr) return;
  // An empty saved objective is not decoded and so not logged as unreadable. Both an empty and an
  // unreadable one end in the default objective key.
  std::string objective = game.CurrentObjective.empty() ? std::string() : ResolveCompressed(game.CurrentObjective, "objective");
  if (objective.empty()) ui->SetObjectiveKey("UI_DEFAULT_OBJECTIVE");
  else ui->SetObjectiveText(objective);
  for (const std::string& rule : game.CurrentAdventureRules) {
    std::string text = ResolveCompressed(rule, "adventure rule");
    if (!text.empty()) ui->AddAdventureRule(text);
  }
}

// Accepts 0 to 2 only. A saved 3, for example, is logged and becomes None rather than reaching the
// weather controller.
Battleboard::WeatherEffect CheckedWeather(WeatherEffect value, const char* board) {
  const int v = static_cast<int>(value);
  if (v < 0 || v > 2) {
    MOSKDebug::LogError(std::string("Saved weather of ") + board + " is out of range: " + std::to_string(v));
    return WeatherEffect::None;
  }
  return value;
}

// Driven by the live children, not by the records: a node without a record stays as it is, and a
// record without a node has no effect.
void RestoreBattleboard(Adventure* adventure, const SerializedAdventure& r) {
  // These hold the cleaned copies that FirstRecords may refer to, so they must live until the end
  // of the function.
  std::vector<SerializedEncounter> firstEncounters;
  std::vector<SerializedTerrain> firstTerrain;
  std::vector<SerializedToken> firstTokens;
  const auto& encounters = FirstRecords(r.Encounters, "encounter", firstEncounters);
  const auto& terrain = FirstRecords(r.Terrain, "terrain", firstTerrain);
  const auto& tokenRecords = FirstRecords(r.NormalTokens, "token", firstTokens);
  if (Battleboard::BBManager::IsInitialized()) {
    Battleboard::BBManager* bb = Battleboard::BBManager::Instance();
    if (bb->WeatherEffectsController) {
      bb->WeatherEffectsController->SetBoard1Effect(CheckedWeather(r.Board1_Weather, "board 1"));
      bb->WeatherEffectsController->SetBoard2Effect(CheckedWeather(r.Board2_Weather, "board 2"));
    }
    if (bb->Visuals) {
      const auto& v = r.BattleboardsVisibility;
      // Entries are read by board index. A single false hides board 0 and shows board 1; entries
      // beyond the second are ignored.
      if (v.size() != 2)
        MOSKDebug::LogError("Saved battleboard visibility has " + std::to_string(v.size()) +
                            " entries instead of 2; missing boards are shown");
      bb->Visuals->SetBoardVisibility(0, v.size() > 0 ? static_cast<bool>(v[0]) : true);
      bb->Visuals->SetBoardVisibility(1, v.size() > 1 ? static_cast<bool>(v[1]) : true);
    }
  }
  Token3DManager* tokens = nullptr;
  if (GameController* gc = GameController::Current()) tokens = gc->Tokens3DManager.get();
  ostrel::Transform* root = adventure->transform();
  for (int i = 0; i < root->childCount(); ++i) {
    GameNode* node = root->GetChild(i)->gameObject()->GetComponent<GameNode>();
    if (node == nullptr) continue;
    switch (node->NodeType) {
      case GameNodeTypes::Encounter:
      case GameNodeTypes::Threat: {
        const SerializedEncounter* e = FindRecord(encounters, node->EncounterId);
        if (e == nullptr) break;
        node->transform()->SetPosition(e->Position);
        // The number is checked before the cast, so a corrupt file cannot give the node a type
        // outside the enum. The switch has already chosen its case from the node's old type, so
        // changing the type here does not affect this pass.
        if (e->NodeType < 0 || e->NodeType > static_cast<int>(GameNodeTypes::Fortified)) {
          MOSKDebug::LogError("Saved node type out of range: " + std::to_string(e->NodeType), node->gameObject());
        } else {
          node->NodeType = static_cast<GameNodeTypes>(e->NodeType);
        }
        // A token type of 0, a missing token manager or an unknown material leaves the node's
        // current material in place.
        if (e->TokenType != 0 && tokens != nullptr)
          if (auto material = tokens->GetTokenMaterial(static_cast<TokenTypes>(e->TokenType))) node->SetMaterial(material);
        // Only a visible record acts here; an invisible one leaves the node in the state it
        // already has.
        if (e->IsVisible) node->Reveal(false, 0.0f);
        break;
      }
      case GameNodeTypes::Terrain: {
        const SerializedTerrain* t = FindRecord(terrain, node->TerrainId);
        if (t == nullptr) break;
        node->transform()->SetPosition(t->Position);
        node->IsUnique = t->IsUnique;
        // A random terrain node had its model picked during play, so the model, its graph template
        // and the token type are all put back from the record. Other terrain nodes keep their own.
        if (node->IsRandomTerrain) {
          TerrainNodeModel* model = UserCollectionManager::GetTerrainNode(t->ModelId, false);
          node->TerrainModel = model;
          if (ostrel::graphs::FsmComponent* graph = node->Fsm()) {
            // The template is set before the saved state is loaded, so that the state lands on
            // this model's graph and not on the one the node had before.
            if (model != nullptr)
              if (auto tmpl = model->Template.Asset()) graph->SetFsmTemplate(tmpl);
            auto* serializer = graph->gameObject()->GetComponent<Common::FsmSerializer>();
            auto& scene = const_cast<Common::SerializedScene&>(r.SceneData);
            // The saved graph is found by the full name of the object, so a renamed or moved
            // object no longer finds its state.
            const Common::SavedFsm* saved =
                serializer != nullptr ? scene.FindFsm(MOSK::Common::MOSKTools::GetFullName(graph->gameObject())) : nullptr;
            // With no serializer or no saved state the graph is started from its beginning
            // instead, if it exists.
            if (saved != nullptr) serializer->Load(saved);
            else if (graph->fsm() != nullptr) graph->fsm()->Start();
          }
          node->Token3DType = static_cast<TokenTypes>(t->TokenType);
        }
        if (t->IsVisible) node->Reveal(false, 0.0f);
        break;
      }
      case GameNodeTypes::Darkness: {
        const SerializedToken* t = FindRecord(tokenRecords, node->UniqueTokenId);
        if (t == nullptr) break;
        node->transform()->SetPosition(t->Position);
        if (t->IsVisible) node->Reveal(false, 0.0f);
        break;
      }
      default:
        break;
    }
  }
}

// Unit values of a file beyond any the game gives; a larger one is corrupt.
constexpr int kMaxSavedUnitValue = 999;

// The model's own bonuses take precedence over the collection when both know the id. Null means
// neither does.
EnemyBonusModel* FindBonus(const EnemyModel* model, int id) {
  if (EnemyBonusModel* own = model->GetBonus(id)) return own;
  return UserCollectionManager::GetEnemyBonus(id, false);
}

void RestoreGroups(Adventure* adventure, const SerializedAdventure& r) {
  // The list and the menu are emptied first, because every restored group is added again below.
  adventure->EnemiesInPlay.clear();
  if (IEnemyMenu* menu = GameSceneServices::EnemyMenu()) menu->Clear();
  const std::vector<EnemyLogic*> logics = adventure->GetComponentsInChildren<EnemyLogic>(true);
  for (const SerializedEnemyGroup& s : r.EnemiesInPlay) {
    EnemyModel* model = UserCollectionManager::GetEnemy(s.Id, false);
    if (model == nullptr) {
      MOSKDebug::LogError("Unable to find enemy with id: " + std::to_string(s.Id));
      continue;
    }
    int count = s.StartingUnitCount;
    // Clamping keeps the group: a saved count of 0 becomes 1 and a count above the slots becomes
    // the slot count.
    if (count < 1 || count > EnemyGroup::kUnitSlots) {
      MOSKDebug::LogError("Saved group of enemy " + std::to_string(s.Id) + " starts with " + std::to_string(count) +
                          " units; clamped to 1..3");
      count = std::clamp(count, 1, EnemyGroup::kUnitSlots);
    }
    EnemyGroup* group = nullptr;
    // A generated group is spawned anew. Any other is first sought through its EnemyLogic in the
    // adventure, and spawned only if that gives no group.
    if (s.WasGenerated) {
      group = adventure->SpawnGroup(model, count);
    } else {
      EnemyLogic* logic = nullptr;
      if (s.LogicGameObjectId >= 0)
        for (EnemyLogic* l : logics)
          if (l != nullptr && l->Id == s.LogicGameObjectId) {
            logic = l;
            break;
          }
      if (logic != nullptr) {
        group = logic->Enemy ? logic->Enemy.get() : logic->GetComponent<EnemyGroup>();
        if (group != nullptr) {
          logic->Enemy = group;
          group->Logic = logic;
          // A model the group already has wins over the saved one; the saved model only fills a
          // gap.
          if (!group->Model) group->Model = model;
          group->SetUnitStartCount(count);
        }
      }
      if (group == nullptr) {
        group = adventure->SpawnGroup(model, count);
        // The flag is cleared so that the next capture still treats the group as authored and
        // saves its maxima rather than -1.
        if (group != nullptr) group->WasGenerated = false;
      }
      // The saved maxima exclude bonuses, so they must be set before the bonuses are added below;
      // the other order would mix the two.
      if (group != nullptr) group->SetSpecificStats(s.SpecifiedMaxHealth, s.SpecifiedMaxArmor, s.SpecifiedMaxSorcery);
    }
    if (group == nullptr) continue;
    adventure->EnemiesInPlay.push_back(group);
    // Links group and logic in both directions also for groups that were spawned, which the search
    // above did not connect. A missing logic is only logged; the group stays in play.
    if (s.LogicGameObjectId >= 0) {
      for (EnemyLogic* l : logics)
        if (l != nullptr && l->Id == s.LogicGameObjectId) {
          l->Enemy = group;
          group->Logic = l;
        }
      if (!group->Logic) MOSKDebug::LogError("Unable to find EnemyLogic with id: " + std::to_string(s.LogicGameObjectId));
    }
    // A negative id means the group shows no banner, and then nothing is reserved.
    if (s.UniqueTokenId >= 0) {
      group->SetUniqueTokenId(s.UniqueTokenId);
      // The banner's own id says whether it is an elite banner; the saved
      // bonuses do not (a group may have lost them), and two groups must never
      // show one banner.
      adventure->ReserveUniqueId(s.UniqueTokenId, Adventure::IsEliteBannerId(s.UniqueTokenId));
    }
    group->SetAttackReduction(ClampSavedValue(s.AttackReduction, 0, kMaxSavedUnitValue, "attack reduction of enemy " +
                                                                                        std::to_string(s.Id)));
    group->ActivationOverrideId = s.ActivationOverride;
    for (int id : s.BonusIds) {
      if (EnemyBonusModel* bonus = FindBonus(model, id)) group->Add(bonus, false);
      else MOSKDebug::LogError("Unable to find enemy bonus with id: " + std::to_string(id));
    }
    // Comes after the maxima and bonuses so that the saved current values have the last word. When
    // all three lists are empty the group keeps its starting values without a log entry.
    if (!s.UnitHealth.empty() || !s.UnitArmor.empty() || !s.UnitSorcery.empty()) {
      const size_t units = static_cast<size_t>(std::min(group->UnitStartCount(), EnemyGroup::kUnitSlots));
      if (s.UnitHealth.size() < units || s.UnitArmor.size() < units || s.UnitSorcery.size() < units)
        MOSKDebug::LogError("Saved units of enemy " + std::to_string(s.Id) + " are fewer than its " +
                            std::to_string(units) + " units; the others keep their starting values");
      // Each list is checked by its own length. With 3 units but 2 saved health values and 3 armor
      // values, the third unit keeps its starting health and still gets its saved armor.
      for (size_t i = 0; i < units; ++i) {
        const int idx = static_cast<int>(i);
        if (i < s.UnitHealth.size())
          group->SetUnitHealth(idx, ClampSavedValue(s.UnitHealth[i], 0, kMaxSavedUnitValue,
                                                "unit health of enemy " + std::to_string(s.Id)));
        if (i < s.UnitArmor.size()) group->SetUnitArmor(idx, s.UnitArmor[i]);
        if (i < s.UnitSorcery.size()) group->SetUnitSorcery(idx, s.UnitSorcery[i]);
      }
    }
    // The group enters the tracker only once its banner, bonuses and unit values are set. The
    // exhausted state read at capture goes back through SetActivated.
    group->AddToTracker(false, false);
    group->SetActivated(s.IsExhausted);
  }
}

// Events are found by the scene path written at capture. One that cannot be found, or that lacks
// the component, is logged and gets neither a list entry nor a marker.
void RestoreThreatEvents(Adventure* adventure, const SerializedAdventure& r, IThreatMeter* meter) {
  if (meter != nullptr) meter->Reset();
  adventure->ActiveThreatEvents.clear();
  for (const SerializedThreatEvent& s : r.ActiveThreatEvents) {
    ostrel::GameObject* go = s.ScenePath.empty() ? nullptr : ostrel::GameObject::Find(s.ScenePath);
    if (go == nullptr) {
      MOSKDebug::LogError("Unable to find threat event GameObject at path: " + s.ScenePath);
      continue;
    }
    ThreatEvent* event = go->GetComponent<ThreatEvent>();
    if (event == nullptr) {
      MOSKDebug::LogError("GameObject at path does not contain a ThreatEvent Component: " + s.ScenePath);
      continue;
    }
    // The saved threshold replaces the live one, so the event and its marker on the meter agree.
    event->Threshold = s.ThreatValue;
    adventure->ActiveThreatEvents.push_back(event);
    if (meter != nullptr) meter->AddMarker(s.ThreatValue);
  }
}

}  // namespace

// `r` may already hold an earlier capture or a loaded file, and the map and board parts build on
// it. Without a current adventure it is left entirely unchanged.
void CaptureAdventure(SerializedAdventure& r) {
  GameController* gc = GameController::Current();
  Adventure* adventure = gc != nullptr ? gc->CurrentAdventure() : nullptr;
  if (adventure == nullptr) return;
  // A restored file's later records of one id were never restored; they go.
  DropRepeatedIds(r.Sections);
  DropRepeatedIds(r.Tiles);
  DropRepeatedIds(r.Encounters);
  DropRepeatedIds(r.Terrain);
  DropRepeatedIds(r.NormalTokens);
  // RestoreAdventure makes the same test on the type, so the two must change together or a record
  // would be read by the wrong path.
  if (adventure->Type() != AdventureTypes::Normal) CaptureBattleboard(adventure, r);
  else CaptureMap(gc->GameMap.get(), r);

  // Rebuilt rather than merged, because groups leave play and a kept record would bring a defeated
  // one back.
  r.EnemiesInPlay.clear();
  for (const auto& g : adventure->EnemiesInPlay)
    if (g) r.EnemiesInPlay.push_back(CaptureGroup(g.get()));
  r.ThreatMax = adventure->ThreatMax;
  r.ActiveThreatEvents.clear();
  for (const auto& e : adventure->ActiveThreatEvents)
    if (e) r.ActiveThreatEvents.emplace_back(Common::MOSKTools::GetFullName(e->gameObject()), e->Threshold);
  r.ReservedEnemyIds.clear();
  for (const auto& m : adventure->CurrentEnemyReserveList)
    if (m) r.ReservedEnemyIds.push_back(m->Id());
  r.ReservedEliteBanners = adventure->CurrentReservedEliteBannerIdList;
  // Packs the focal point into x, y, z and the zoom into w: a focus of (2, 0, 5) at zoom 0.5 is
  // saved as (2, 0, 5, 0.5). Without a camera the earlier value stays.
  if (ICameraController* camera = gc->CurrentCamera()) {
    const ostrel::Vector3 p = camera->FocalPoint();
    r.CameraFocalPoint = ostrel::Vector4(p.x, p.y, p.z, camera->ZoomPercentage());
  }
}

void RestoreAdventure(const SerializedGame& game, Common::SceneSerializer* scene) {
  // Done before the adventure is looked up, so the texts return even when the rest cannot be
  // restored.
  RestoreTexts(game);
  GameController* gc = GameController::Current();
  Adventure* adventure = gc != nullptr ? gc->CurrentAdventure() : nullptr;
  if (adventure == nullptr) {
    MOSKDebug::LogError("Unable to restore the adventure: there is no current adventure");
    return;
  }
  const SerializedAdventure& r = game.AdventureData;
  IUIGame* ui = ScenarioServices::UIGame();
  IThreatMeter* meter = ui != nullptr ? ui->ThreatMeter() : nullptr;

  // A negative saved maximum becomes 0.
  adventure->ThreatMax = std::max(0, r.ThreatMax);
  if (meter != nullptr) {
    meter->SetMaxThreat(adventure->ThreatMax);
    GameFsmVariables* vars = GameData::GlobalVariables();
    // The current threat comes from the global variables, not from the adventure record, so those
    // must already be restored when this runs. Without them the meter is set to 0.
    meter->SetThreat(vars != nullptr ? vars->AdventureThreat() : 0, true);
  }

  const bool battleboard = adventure->Type() != AdventureTypes::Normal;
  if (battleboard) {
    RestoreBattleboard(adventure, r);
  } else {
    auto* builder = dynamic_cast<Builders::MapBuilder*>(adventure->Builder());
    if (builder == nullptr) {
      MOSKDebug::LogError("Unable to restore the map: the adventure has no map builder");
    } else {
      // The builder refuses a map with a repeated section or tile: the first
      // record of each id is the one restored.
      std::vector<SerializedSection> firstSections;
      std::vector<SerializedTile> firstTiles;
      std::vector<SerializedEncounter> firstEncounters;
      // The three local vectors back the references handed over, so they must outlive the call.
      // The tile bucket is null when CustomTiles is unset or of another type.
      builder->RestoreMap(FirstRecords(r.Sections, "section", firstSections), FirstRecords(r.Tiles, "tile", firstTiles),
                          FirstRecords(r.Encounters, "encounter", firstEncounters),
                          dynamic_cast<TileBucket*>(adventure->CustomTiles.get()));
    }
    // The controller's map is looked up again after the build, so that later captures read the
    // restored map. If no object has the tag, the old value stays.
    if (ostrel::GameObject* go = ostrel::GameObject::FindWithTag("GameMap")) gc->GameMap = go->GetComponent<Map>();
  }

  // The scene data finds its graphs by object name, so it is loaded only after the map or boards
  // are in place.
  if (scene != nullptr) scene->Load(r.SceneData);
  RestoreGroups(adventure, r);
  RestoreThreatEvents(adventure, r, meter);

  adventure->CurrentEnemyReserveList.clear();
  // Unlike the groups in play, an unknown reserved enemy is dropped without a log entry.
  for (int id : r.ReservedEnemyIds)
    if (EnemyModel* m = UserCollectionManager::GetEnemy(id, false)) adventure->CurrentEnemyReserveList.push_back(m);

  adventure->CurrentReservedEliteBannerIdList.clear();
  for (int id : r.ReservedEliteBanners) {
    if (!Adventure::IsEliteBannerId(id)) {
      MOSKDebug::LogError("Saved elite banner id is not an elite banner: " + std::to_string(id));
      continue;
    }
    adventure->ReserveUniqueId(id, true);
    auto& list = adventure->CurrentReservedEliteBannerIdList;
    // Repeats are kept out because MaxNumberOfElitesInPlay subtracts the length of this list from
    // 6: one banner listed twice would lower the limit to 4 instead of 5.
    if (std::find(list.begin(), list.end(), id) == list.end()) list.push_back(id);
  }

  // Runs after the nodes have their saved models and visibility. The preference defaults to false,
  // which turns the token mode on; choosing classic turns it off.
  if (battleboard) SetTerrainTokenMode(adventure, !Common::MOSKPlayerPrefs::GetBool("PREF_BB_CLASSIC", false));

  if (ICameraController* camera = gc->CurrentCamera()) {
    // Reads the layout written at capture: x, y, z are the focal point and w the zoom.
    const ostrel::Vector4& c = r.CameraFocalPoint;
    camera->SnapCameraTo(ostrel::Vector3(c.x, c.y, c.z), c.w);
  }
}

// The tag is tried before the name, and the result is empty when neither finds an object. The
// pointers are not owned by the caller.
std::vector<EnemyLogic*> GetSpawnPointsInScene() {
  ostrel::GameObject* go = ostrel::GameObject::FindWithTag("SpawnPoints");
  if (go == nullptr) go = ostrel::GameObject::Find("SpawnPoints");
  if (go == nullptr) return {};
  return go->GetComponentsInChildren<EnemyLogic>(true);
}

}  // namespace MOSK::VARN
