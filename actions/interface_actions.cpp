/*
 * Each action looks up its service when its state is entered, makes at most one call on it and
 * finishes in the same step, so a graph moves on even when the service is missing. The display
 * actions go through Display, which warns when there is none; the arrow actions skip a missing
 * service silently.
 */
#include "actions/interface_actions.h"

#include "scenario/game_services.h"
#include "scenario/services.h"

namespace MOSK::VARN::Actions {

namespace {

// The display, or null after the one warning that none is registered.
IUIGame* Display() { return ScenarioServices::UIGameOrWarn(); }

// An unset flag counts as false, so SetForcedUI and SetLockedUI then remove instead of add.
bool On(const ostrel::graphs::FsmBool& flag) { return !flag.IsNone() && flag.Value(); }

}  // namespace

void ClearForcedUI::OnEnter() {
  if (IUIGame* ui = Display()) ui->ClearForcedElements();
  Finish();
}

void SetForcedUI::Reset() {
  ForcedElement = MOSK::Common::UI_Element::Invalid;
  IsForced = ostrel::graphs::FsmBool();
}

void SetForcedUI::OnEnter() {
  if (IUIGame* ui = Display()) {
    if (On(IsForced)) {
      ui->AddForcedElement(ForcedElement);
    } else {
      ui->RemoveForcedElement(ForcedElement);
    }
  }
  Finish();
}

void SetLockedUI::Reset() {
  SetAll = false;
  Element = MOSK::Common::UI_Element::Invalid;
  IsLocked = ostrel::graphs::FsmBool();
}

void SetLockedUI::OnEnter() {
  if (IUIGame* ui = Display()) {
    const bool lock = On(IsLocked);
    // The lock of the whole display is separate from the list of locked elements: Element is
    // ignored here and the list stays as it was.
    if (SetAll) {
      ui->SetIsLocked(lock);
    } else if (lock) {
      ui->AddLockedElement(Element);
    } else {
      ui->RemoveLockedElement(Element);
    }
  }
  Finish();
}

void ShowTutorialArrow::Reset() {
  Element = MOSK::Common::UI_Element::Invalid;
  Orientation = ArrowDirection::N;
  ClearCurrentArrows = true;
}

void ShowTutorialArrow::OnEnter() {
  if (ITutorialArrows* arrows = ActionServices::TutorialArrows())
    arrows->ShowArrow(Element, Orientation, ClearCurrentArrows, ostrel::Color(1, 1, 1, 1));
  Finish();
}

void HideTutorialArrows::OnEnter() {
  if (ITutorialArrows* arrows = ActionServices::TutorialArrows()) arrows->ClearAll();
  Finish();
}

void SelectMenuIndex::Reset() {
  Menu = MenuType::EnemyMenu;
  Index = ostrel::graphs::FsmInt();
}

void SelectMenuIndex::OnEnter() {
  // Display comes last, so an unset Index gives no warning. A missing display blocks the selection
  // even if an enemy menu is registered.
  if (!Index.IsNone() && Menu == MenuType::EnemyMenu && Display() != nullptr) {
    if (IEnemyMenu* menu = GameSceneServices::EnemyMenu()) menu->SelectIndex(Index.Value());
  }
  Finish();
}

// Changes nothing; the lookup is made just for its warning.
void UnselectMenuItem::OnEnter() {
  (void)Display();
  Finish();
}

}  // namespace MOSK::VARN::Actions
