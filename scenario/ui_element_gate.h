#pragma once
// The heads-up display's click gate: the lock, the forced elements (when any
// are listed, only they may be clicked) and the locked elements. The display
// root keeps one; both lists are emptied at every scene change.

#include <vector>

#include "foundation/widgets/interface_services.h"

namespace MOSK::VARN {

class UIElementGate {
 public:
  using UI_Element = MOSK::Common::UI_Element;

  bool IsLocked() const { return locked_; }
  void SetIsLocked(bool locked) { locked_ = locked; }

  void AddForcedElement(UI_Element element);
  void RemoveForcedElement(UI_Element element);
  void ClearForcedElements() { forced_.clear(); }
  void AddLockedElement(UI_Element element);
  void RemoveLockedElement(UI_Element element);
  // A scene change: both lists go (the lock is the scene move's to set).
  void ClearLists();

  // False while locked; false when forced elements are listed and this is not
  // one of them; otherwise true unless the element is locked.
  bool CanClickElement(UI_Element element) const;

  // The last element a click reached through the gate (tutorials wait for it).
  UI_Element LastTutorialClicked() const { return last_; }
  void SetLastTutorialClicked(UI_Element element) { last_ = element; }
  // A click on an element: remembered when the gate lets it through.
  void OnElementClicked(UI_Element element);

  const std::vector<UI_Element>& forced() const { return forced_; }
  const std::vector<UI_Element>& lockedElements() const { return lockedElements_; }

 private:
  bool locked_ = false;
  std::vector<UI_Element> forced_;
  std::vector<UI_Element> lockedElements_;
  UI_Element last_ = UI_Element::Invalid;
};

}  // namespace MOSK::VARN
