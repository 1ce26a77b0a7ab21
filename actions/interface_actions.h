#pragma once
// Actions that steer the heads-up display, above all for the tutorial: the
// forced and locked elements of the click gate, the HUD lock, tutorial arrows
// and the enemy bar's selection. All finish at entry and undo nothing at exit;
// without a display they do nothing.

#include "actions/services.h"
#include "foundation/widgets/interface_services.h"
#include "platform/graphs/fsm.h"
#include "platform/graphs/fsm_fields.h"

namespace MOSK::VARN::Actions {

class ClearForcedUI : public ostrel::graphs::FsmStateAction {
 public:
  MOSK::Common::UI_Element ForcedElement = MOSK::Common::UI_Element::Invalid;  // not read
  void OnEnter() override;
};

class SetForcedUI : public ostrel::graphs::FsmStateAction {
 public:
  MOSK::Common::UI_Element ForcedElement = MOSK::Common::UI_Element::Invalid;
  ostrel::graphs::FsmBool IsForced;
  void Reset() override;
  void OnEnter() override;
};

class SetLockedUI : public ostrel::graphs::FsmStateAction {
 public:
  // True: the whole display's lock instead of one element.
  bool SetAll = false;
  MOSK::Common::UI_Element Element = MOSK::Common::UI_Element::Invalid;
  ostrel::graphs::FsmBool IsLocked;
  void Reset() override;
  void OnEnter() override;
};

class ShowTutorialArrow : public ostrel::graphs::FsmStateAction {
 public:
  MOSK::Common::UI_Element Element = MOSK::Common::UI_Element::Invalid;
  ArrowDirection Orientation = ArrowDirection::N;
  bool ClearCurrentArrows = true;
  void Reset() override;
  void OnEnter() override;
};

class HideTutorialArrows : public ostrel::graphs::FsmStateAction {
 public:
  void OnEnter() override;
};

// Kept for graph data; the hero highlights they once drove are gone.
class SetHeroHighlights : public ostrel::graphs::FsmStateAction {
 public:
  ostrel::graphs::FsmInt SelectionStorage;  // not read
  void OnEnter() override { Finish(); }
};

class ClearHeroHighlights : public ostrel::graphs::FsmStateAction {
 public:
  void OnEnter() override { Finish(); }
};

class SelectMenuIndex : public ostrel::graphs::FsmStateAction {
 public:
  enum class MenuType : int { EnemyMenu = 0 };
  MenuType Menu = MenuType::EnemyMenu;
  ostrel::graphs::FsmInt Index;
  void Reset() override;
  void OnEnter() override;
};

class UnselectMenuItem : public ostrel::graphs::FsmStateAction {
 public:
  SelectMenuIndex::MenuType Menu = SelectMenuIndex::MenuType::EnemyMenu;  // not read
  void Reset() override { Menu = SelectMenuIndex::MenuType::EnemyMenu; }
  void OnEnter() override;
};

OSTREL_FIELDS(ClearForcedUI, ForcedElement)
OSTREL_FIELDS(SetForcedUI, ForcedElement, IsForced)
OSTREL_FIELDS(SetLockedUI, SetAll, Element, IsLocked)
OSTREL_FIELDS(ShowTutorialArrow, Element, Orientation, ClearCurrentArrows)
OSTREL_FIELDS(SetHeroHighlights, SelectionStorage)
OSTREL_FIELDS(SelectMenuIndex, Menu, Index)
OSTREL_FIELDS(UnselectMenuItem, Menu)

}  // namespace MOSK::VARN::Actions
