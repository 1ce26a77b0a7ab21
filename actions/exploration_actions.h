#pragma once
// What the players discover on the board: one tile shown with its callout,
// a tile explored with its intro message, a section revealed or hidden, a
// section's sepia tone re-synced, terrain nodes revealed, random encounters
// dealt onto authored markers, and an object moved to a random explored
// space. The long work belongs to the running adventure; these actions start
// it and wait until it has ended.

#include <memory>
#include <string>
#include <vector>

#include "actions/action_bases.h"
#include "actions/spawn_actions.h"
#include "content/localization_packet.h"
#include "content/models.h"
#include "platform/engine/core/component.h"
#include "platform/engine/io/reflection.h"
#include "platform/graphs/fsm.h"
#include "platform/graphs/fsm_fields.h"

namespace MOSK::VARN::Actions {

class RevealTile : public TileActionBase {
 public:
  static constexpr float kOutlineDelay = 0.5f;

  ostrel::graphs::FsmBool FocusCamera = true;

  void Reset() override;
  void OnExit() override;

 protected:
  void PerformAction() override;

 private:
  ostrel::Ref<VARN::Tile> _shown;
};

class ExploreTile : public ostrel::graphs::FsmStateAction {
 public:
  static constexpr const char* kDiscardKey = "UI_DISCARD_EXPLORE_TOKEN";
  static constexpr const char* kDiscardWithInspirationKey = "UI_DISCARD_EXPLORE_TOKEN_WITH_INSPIRATION";
  static constexpr const char* kIntroKey = "UI_EXPLORE_TILE_WITH_INTRO_FORMATTED";

  ostrel::graphs::FsmInt TileId = -1;
  ostrel::graphs::FsmBool OverrideDefaultIntro = false;
  IA_LocalizationPacket MessageOverride;
  ostrel::graphs::FsmBool SkipIntro = false;
  ostrel::graphs::FsmBool SkipAdjacentSectionEvent = false;
  ostrel::graphs::FsmBool NoInspiration = false;
  ostrel::graphs::FsmBool SkipOutro = false;

  void Reset() override;
  void OnEnter() override;

  // The intro for a tile: none with SkipIntro.
  std::shared_ptr<IA_LocalizationPacket> BuildIntro(const Tile* tile) const;
  // The flavour key of insert 0 (empty for none); a packet override returns
  // through `override` instead.
  std::string FlavourKey(const Tile* tile, const IA_LocalizationPacket** override) const;
};

class SetSectionVisibility : public ostrel::graphs::FsmStateAction {
 public:
  ostrel::graphs::FsmInt SectionId;
  ostrel::graphs::FsmBool IsVisible = true;
  std::vector<ostrel::graphs::FsmInt> TileIdsToIgnore;

  void Reset() override;
  void OnEnter() override;
};

class SyncSectionVisuals : public ostrel::graphs::FsmStateAction {
 public:
  ostrel::graphs::FsmInt SectionId;

  void Reset() override;
  void OnEnter() override;
};

class RevealTerrainNodes : public ostrel::graphs::FsmStateAction {
 public:
  std::vector<AuthoredRef<GameNode>> TerrainNodes;

  void Reset() override;
  void OnEnter() override;
  std::string ErrorCheck() override;
};

class RevealRandomEncounters : public ostrel::graphs::FsmStateAction {
 public:
  std::vector<AuthoredRef<RandomEncounter>> Positions;

  void Reset() override;
  void OnEnter() override;
  std::string ErrorCheck() override;
};

class MoveGameObjectToRandomSpace : public ostrel::graphs::FsmStateAction {
 public:
  ostrel::graphs::FsmGameObject GameObject;
  ostrel::graphs::FsmBool Animate = false;
  ostrel::graphs::FsmBool FocusCamera = false;
  ostrel::graphs::FsmBool RestrictToSections = false;
  std::vector<int> ForcedSectionIds;

  void Reset() override;
  void OnEnter() override;
  std::string ErrorCheck() override;
};

OSTREL_FIELDS_DERIVED(RevealTile, TileActionBase, FocusCamera)
OSTREL_FIELDS(ExploreTile, TileId, OverrideDefaultIntro, MessageOverride, SkipIntro, SkipAdjacentSectionEvent,
              NoInspiration, SkipOutro)
OSTREL_FIELDS(SetSectionVisibility, SectionId, IsVisible, TileIdsToIgnore)
OSTREL_FIELDS(SyncSectionVisuals, SectionId)
OSTREL_FIELDS(RevealTerrainNodes, TerrainNodes)
OSTREL_FIELDS(RevealRandomEncounters, Positions)
OSTREL_FIELDS(MoveGameObjectToRandomSpace, GameObject, Animate, FocusCamera, RestrictToSections, ForcedSectionIds)

}  // namespace MOSK::VARN::Actions
