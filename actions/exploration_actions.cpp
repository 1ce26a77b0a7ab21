/*
 * Runs the graph actions that uncover and change the map: highlighting and exploring a tile,
 * showing or hiding a section, revealing terrain and random encounters, and moving an object to a
 * random space. Those with an OnEnter look up the running map, adventure or record afresh on
 * entry, and finish without effect when what they need is absent. Short work is done on the spot;
 * longer work is an adventure routine wrapped in RunThenFinish, which finishes the action when the
 * routine ends. A visit token guards whatever happens after a wait, since the graph may have left
 * the state by then.
 */
#include "actions/exploration_actions.h"

#include <algorithm>
#include <optional>

#include "actions/board_helpers.h"
#include "content/user_collection.h"
#include "foundation/moskdebug.h"
#include "foundation/mosktools.h"
#include "map/section.h"
#include "platform/engine/core/game_object.h"
#include "platform/engine/core/transform.h"
#include "platform/engine/io/object_template.h"
#include "platform/engine/math/random.h"
#include "platform/widgets/localization.h"
#include "scenario/game_controller.h"
#include "scenario/game_data.h"

namespace MOSK::VARN::Actions {

using Common::MOSKDebug;
using Common::MOSKTools;
using ostrel::graphs::FsmBool;
using ostrel::graphs::FsmGameObject;
using ostrel::graphs::FsmInt;

namespace {

// An unset field takes the fallback, and its value is not read.
bool BoolOr(const FsmBool& field, bool fallback) { return field.IsNone() ? fallback : field.Value(); }

// Null when no controller is running or it has no map, so callers test the result.
Map* RunningMap() {
  GameController* controller = GameController::Current();
  return controller != nullptr ? controller->GameMap.get() : nullptr;
}

Adventure* RunningAdventure() {
  GameController* controller = GameController::Current();
  return controller != nullptr ? controller->CurrentAdventure() : nullptr;
}

// Runs the adventure's routine to its end, then finishes the action (this visit only).
ostrel::Routine RunThenFinish(ostrel::Routine work, ostrel::graphs::FsmStateAction* action,
                              ostrel::graphs::FsmVisitToken visit) {
  // The routine and the token are held by value and live across the wait, but action is a bare
  // pointer that nothing keeps alive.
  co_await std::move(work);
  // The visit is asked first: the graph, and the action with it, may be gone.
  if (visit.IsCurrent()) action->Finish(visit);
}

// The encounter's node template: loaded already, or by its path (built-in templates first).
std::shared_ptr<ostrel::ObjectTemplate> EncounterTemplate(EncounterModel& encounter) {
  // A null result means the encounter cannot be placed: it has neither a loaded asset nor a path,
  // or the load gave nothing.
  if (encounter.Prefab.IsLoaded()) return encounter.Prefab.Asset();
  if (!encounter.Prefab.HasPath()) return nullptr;
  return ostrel::ObjectTemplate::Load(RuntimeAssetBase::GetTrimmedPath(encounter.Prefab.Path));
}

// Lights the tile's outline after the delay, unless its visit has ended by then.
ostrel::Routine LightOutlineLater(ostrel::Ref<Tile> tile, ostrel::graphs::FsmVisitToken visit) {
  co_await ostrel::WaitForSeconds(RevealTile::kOutlineDelay);
  // The tile is tested as well as the visit, because it may have been destroyed during the delay
  // while the state stayed active.
  if (!visit.IsCurrent() || !tile) co_return;
  tile->SetHighlight(true);
}

}  // namespace

// ---------------------------------------------------------------- one tile

void RevealTile::Reset() { FocusCamera = true; }

void RevealTile::PerformAction() {
  // Remembered apart from _tile so that OnExit undoes the highlight on the very tile that was lit.
  _shown = _tile;
  _tile->SetVisibility(true, true);
  if (auto material = _tile->SharedMaterial()) material->SetRenderQueue(Tile::kRenderQueueHighlighted);
  if (BoolOr(FocusCamera, true))
    if (ICameraController* camera = CurrentCamera()) camera->MoveCameraTo(_tile->Bounds().center);
  // The token matters here: if the state is left before the delay is over, OnExit has already
  // cleared the outline and it must not come back on.
  StartCoroutineOnOwner(LightOutlineLater(_tile, VisitToken()));
  if (IUIGame* ui = ScenarioServices::UIGame())
    if (ITileCallout* callout = ui->TileCallout()) {
      callout->Load(_tile->Model.get(), _tile->GetCalloutPosition());
      callout->Show();
    }
}

// Undoes PerformAction: render queue, outline and callout. The tile part is skipped if the tile is
// gone, but the callout is hidden regardless.
void RevealTile::OnExit() {
  if (VARN::Tile* tile = _shown.get()) {
    if (auto material = tile->SharedMaterial()) material->SetRenderQueue(-1);
    tile->SetHighlight(false);
  }
  _shown.Reset();
  if (IUIGame* ui = ScenarioServices::UIGame())
    if (ITileCallout* callout = ui->TileCallout()) callout->Hide();
}

// ---------------------------------------------------------------- exploring

void ExploreTile::Reset() {
  // -1 is the unset id, which OnEnter refuses without a lookup.
  TileId = -1;
  OverrideDefaultIntro = false;
  MessageOverride = IA_LocalizationPacket();
  SkipIntro = false;
  SkipAdjacentSectionEvent = false;
  NoInspiration = false;
  SkipOutro = false;
}

// Chooses the flavour text in falling priority: the authored override, then keys from encounters
// on the tile, then the tile's own keys, then its model's. The result is either a key or, through
// *override, a whole packet with an empty key returned; the pointer refers to this action's field
// and must not outlive it.
std::string ExploreTile::FlavourKey(const Tile* tile, const IA_LocalizationPacket** override) const {
  *override = nullptr;
  if (BoolOr(OverrideDefaultIntro, false)) {
    if (!MessageOverride.Key.empty()) {
      *override = &MessageOverride;
    } else {
      // Returns without trying the other sources: once the override is asked for, they are not
      // used in its place.
      MOSKDebug::LogError("OverrideDefaultIntro is set to True, but no MessageOverride is provided", owner());
    }
    return {};
  }
  std::vector<std::string> encounterKeys;
  for (const auto& space : tile->Spaces) {
    // A negative EncounterId marks a space without an encounter.
    if (!space || space->EncounterId < 0) continue;
    const EncounterModel* encounter = UserCollectionManager::GetEncounter(space->EncounterId, false);
    if (encounter != nullptr && !encounter->TileExploreOverrideKey.empty())
      encounterKeys.push_back(encounter->TileExploreOverrideKey.str());
  }
  // One encounter key is enough to shut out the tile's keys. With two such encounters and five
  // tile keys, the pick is between the two.
  if (!encounterKeys.empty()) return MOSKTools::GetRandomElement(encounterKeys);
  std::vector<std::string> keys;
  // The flag decides, not the list: once it is set, the model's defaults are ignored.
  if (tile->OverrideDefaultExploreKeys) {
    keys = tile->ExploreKeyOverrides;
  } else if (tile->Model) {
    for (const auto& key : tile->Model->DefaultExploreKeys) keys.push_back(key.str());
  }
  return MOSKTools::GetRandomElement(keys);
}

// Builds the packet shown before exploring: insert 0 is the flavour text, insert 1 the discard
// line. Null means no intro at all, and OnEnter passes that on to the adventure's routine.
std::shared_ptr<IA_LocalizationPacket> ExploreTile::BuildIntro(const Tile* tile) const {
  if (BoolOr(SkipIntro, false)) return nullptr;
  auto intro = std::make_shared<IA_LocalizationPacket>(kIntroKey);
  const IA_LocalizationPacket* override = nullptr;
  const std::string flavour = FlavourKey(tile, &override);
  IA_LocalizationPacket::PacketInsert& first = intro->GetInsert(0);
  if (override != nullptr) {
    // The authored packet's own text, with its inserts resolved.
    IA_LocalizationPacket resolved = *override;
    // Works on a copy, so the authored packet keeps its unresolved inserts for the next visit.
    resolved.ResolveArguments();
    first.Filter = LocalizationFilterType::RawText;
    // Falls back to looking the key up when resolving has left no localized text.
    first.RawText = resolved.LocalizedValue.empty() ? ostrel::ui::Localization::Get(resolved.Key) : resolved.LocalizedValue;
  } else {
    first.LocalizationKey.Key = flavour;
  }
  GameData* data = GameData::Current();
  // Without game data the difficulty counts as not hard.
  const bool hard = data != nullptr && data->GetDifficulty() == GameDifficulty::Hard;
  // The || binds tighter than the ?:, so either Hard difficulty or NoInspiration alone selects the
  // line without inspiration.
  intro->GetInsert(1).LocalizationKey.Key =
      hard || BoolOr(NoInspiration, false) ? kDiscardKey : kDiscardWithInspirationKey;
  return intro;
}

void ExploreTile::OnEnter() {
  const int id = TileId.IsNone() ? -1 : TileId.Value();
  Map* map = RunningMap();
  // Tile ids are text hashes and often negative: a negative id is refused only
  // when no tile of the map has it (-1, the unset id, never names a tile).
  Tile* tile = map != nullptr && id != -1 ? map->GetTile(id) : nullptr;
  // An id of -7 that no tile has stops here, while an unknown 7 goes on to the next check and its
  // own message.
  if (id < 0 && tile == nullptr) {
    MOSKDebug::LogError("Invalid TileId: " + std::to_string(id), owner());
    Finish();
    return;
  }
  Adventure* adventure = RunningAdventure();
  if (tile == nullptr || adventure == nullptr) {
    MOSKDebug::LogError("Unable to find tile with id " + std::to_string(id), owner());
    Finish();
    return;
  }
  std::shared_ptr<IA_LocalizationPacket> intro = BuildIntro(tile);
  // The action stays active until the exploration has run to its end, so the graph does not move
  // on early.
  StartCoroutineOnOwner(RunThenFinish(adventure->CoroutineExploreTile(tile, std::move(intro), BoolOr(SkipAdjacentSectionEvent, false),
                                                               BoolOr(SkipOutro, false)),
                               this, VisitToken()));
}

// ---------------------------------------------------------------- sections

void SetSectionVisibility::Reset() {
  // None, not a number: OnEnter then finds no section and finishes without touching the map.
  SectionId = FsmInt::None();
  IsVisible = true;
  TileIdsToIgnore.clear();
}

// Showing and hiding take different paths: a reveal is an adventure routine and finishes later,
// whereas hiding happens at once and works even without an adventure.
void SetSectionVisibility::OnEnter() {
  Map* map = RunningMap();
  Section* section = map != nullptr && !SectionId.IsNone() ? map->GetSection(SectionId.Value()) : nullptr;
  Adventure* adventure = RunningAdventure();
  // Covers a missing map, an unset id and an id that the map does not have.
  if (section == nullptr) {
    Finish();
    return;
  }
  if (BoolOr(IsVisible, true)) {
    if (adventure == nullptr) {
      Finish();
      return;
    }
    // An empty authored list is passed as no list at all, not as a list with no entries.
    std::optional<std::vector<int>> ignore;
    if (!TileIdsToIgnore.empty()) {
      ignore.emplace();
      // An unset entry is passed on as id 0 and not dropped.
      for (const FsmInt& id : TileIdsToIgnore) ignore->push_back(id.IsNone() ? 0 : id.Value());
    }
    StartCoroutineOnOwner(RunThenFinish(adventure->CoroutineRevealSection(section, std::move(ignore)), this, VisitToken()));
    return;
  }
  section->SetVisibility(false, true);
  // Comes after the section is hidden, so the tokens are updated against its new state.
  if (adventure != nullptr) adventure->UpdateTokensVisibility();
  Finish();
}

void SyncSectionVisuals::Reset() { SectionId = FsmInt::None(); }

void SyncSectionVisuals::OnEnter() {
  Map* map = RunningMap();
  if (Section* section = map != nullptr && !SectionId.IsNone() ? map->GetSection(SectionId.Value()) : nullptr)
    for (const auto& tile : section->Tiles)
      if (tile) tile->SyncSepiaTone(true);
  Finish();
}

// ---------------------------------------------------------------- terrain and encounters

void RevealTerrainNodes::Reset() { TerrainNodes.clear(); }

void RevealTerrainNodes::OnEnter() {
  Adventure* adventure = RunningAdventure();
  if (TerrainNodes.empty() || adventure == nullptr) {
    Finish();
    return;
  }
  // The routine gets its own list of references, so it does not depend on the action's field while
  // it runs.
  std::vector<ostrel::Ref<GameNode>> nodes;
  nodes.reserve(TerrainNodes.size());
  for (const auto& node : TerrainNodes) nodes.push_back(node.ref);
  StartCoroutineOnOwner(RunThenFinish(adventure->CoroutineRevealTerrains(std::move(nodes)), this, VisitToken()));
}

std::string RevealTerrainNodes::ErrorCheck() {
  for (const auto& node : TerrainNodes) {
    // An entry left blank by the author is an error, but one that was filled in and does not
    // resolve just now passes; its type can be tested only when the node is there.
    if (!node.authored) return "Null Terrain Node detected.";
    if (node && node->NodeType != GameNodeTypes::Terrain) return "Game Node must be of type Terrain";
  }
  return {};
}

void RevealRandomEncounters::Reset() { Positions.clear(); }

// Deals one unused random encounter to each marker, in marker order, and records it in the saved
// game so that later visits leave it out.
void RevealRandomEncounters::OnEnter() {
  GameData* data = GameData::Current();
  SerializedGame* record = data != nullptr ? data->Record() : nullptr;
  Adventure* adventure = RunningAdventure();
  if (record == nullptr || adventure == nullptr) {
    Finish();
    return;
  }
  const std::string language = ostrel::ui::Localization::language();
  std::vector<EncounterModel*> candidates;
  for (const auto& encounter : UserCollectionManager::GetEncounters(true)) {
    EncounterModel* e = encounter.get();
    if (e == nullptr || e->Type != EncounterTypes::Random) continue;
    // Encounters that lack the current language are left out before dealing, so they are not
    // marked as used.
    if (e->UnsupportedLanguage.IsLanguageUnsupported(language)) continue;
    if (std::find(record->UsedEncounterIds.begin(), record->UsedEncounterIds.end(), e->Id()) !=
        record->UsedEncounterIds.end())
      continue;
    candidates.push_back(e);
  }
  // Markers share one shrinking pool: with three markers and two usable candidates, the third
  // stays empty.
  for (const auto& marker : Positions) {
    if (!marker) continue;
    // A template that fails is logged and the marker takes the next candidate;
    // only a dealt encounter counts as used.
    while (!candidates.empty()) {
      // Taking the candidate out of the pool keeps two markers from getting the same encounter,
      // and also ends the loop when every template fails.
      EncounterModel* encounter = MOSKTools::GetRandomElementAndRemove(candidates);
      std::shared_ptr<ostrel::ObjectTemplate> tmpl = EncounterTemplate(*encounter);
      ostrel::GameObject* go = tmpl ? ostrel::Instantiate(tmpl, marker->transform()->position(),
                                                          marker->transform()->rotation(), adventure->transform())
                                    : nullptr;
      GameNode* node = go != nullptr ? go->GetComponent<GameNode>() : nullptr;
      if (node == nullptr) {
        MOSKDebug::LogError("RevealRandomEncounters: encounter " + std::to_string(encounter->Id()) +
                            " has no node template");
        // The template did produce an object, but one without a GameNode, so it must not be left
        // on the map.
        if (go != nullptr) ostrel::Object::Destroy(go);
        continue;
      }
      record->UsedEncounterIds.push_back(encounter->Id());
      // A random delay per node, so that several encounters do not all appear at the same moment.
      node->Reveal(true, ostrel::Random::Range(0.0f, Node::kMaxRevealDelay));
      break;
    }
  }
  Finish();
}

std::string RevealRandomEncounters::ErrorCheck() {
  for (const auto& marker : Positions)
    if (!marker.authored) return "Null RandomEncounter detected.";
  return {};
}

// ---------------------------------------------------------------- random space

void MoveGameObjectToRandomSpace::Reset() {
  GameObject = FsmGameObject::None();
  Animate = false;
  FocusCamera = false;
  RestrictToSections = false;
  ForcedSectionIds.clear();
}

void MoveGameObjectToRandomSpace::OnEnter() {
  ostrel::GameObject* target = GameObject.IsNone() ? nullptr : GameObject.Value().get();
  Adventure* adventure = RunningAdventure();
  Map* map = RunningMap();
  // Only adventures of the Normal type are handled; for the others the object stays where it is.
  if (target == nullptr || adventure == nullptr || map == nullptr || adventure->Type() != AdventureTypes::Normal) {
    Finish();
    return;
  }
  const bool restrict = BoolOr(RestrictToSections, false);
  std::vector<TileSpace*> candidates;
  for (const auto& section : map->Sections) {
    if (!section) continue;
    // With the restriction on and no ids listed, every section is passed over and nothing moves.
    if (restrict && std::find(ForcedSectionIds.begin(), ForcedSectionIds.end(), section->Id) == ForcedSectionIds.end())
      continue;
    for (const auto& tile : section->Tiles) {
      // An object is not sent to a tile the players cannot see or have not explored.
      if (!tile || !tile->IsVisible() || !tile->IsExplored()) continue;
      // The draw is among spaces, not tiles, so a tile with four spaces enters four candidates and
      // one with a single space enters one.
      for (const auto& space : tile->Spaces)
        if (space) candidates.push_back(space.get());
    }
  }
  // No candidate: nothing moves.
  if (TileSpace* space = MOSKTools::GetRandomElement(candidates)) {
    const ostrel::Vector3 position = space->transform()->position();
    if (VARN::Node* node = target->GetComponent<VARN::Node>()) {
      // The move runs on the node itself, not on this action, which finishes below without waiting
      // for it.
      node->StartCoroutine(node->MoveTo(position, BoolOr(Animate, false), nullptr));
    } else {
      target->transform()->SetPosition(position);
    }
    if (BoolOr(FocusCamera, false))
      if (ICameraController* camera = CurrentCamera()) camera->MoveCameraTo(position);
  }
  Finish();
}

std::string MoveGameObjectToRandomSpace::ErrorCheck() {
  // Reports only a restriction that is literally true; a value from a variable is not known until
  // the graph runs.
  if (!RestrictToSections.IsNone() && !RestrictToSections.UsesVariable() && RestrictToSections.Value() &&
      ForcedSectionIds.empty())
    return "Please specify a size for the Forced Section Ids";
  return {};
}

}  // namespace MOSK::VARN::Actions
