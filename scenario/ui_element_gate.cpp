/*
 * Decides whether a click counts by asking the lock first, then the forced list, then the locked
 * list, so an element on both lists is refused. Adding skips duplicates, which lets one removal
 * undo repeated adds.
 */
#include "scenario/ui_element_gate.h"

#include <algorithm>

namespace MOSK::VARN {

namespace {
bool Holds(const std::vector<MOSK::Common::UI_Element>& list, MOSK::Common::UI_Element e) {
  return std::find(list.begin(), list.end(), e) != list.end();
}
}  // namespace

void UIElementGate::AddForcedElement(UI_Element element) {
  if (!Holds(forced_, element)) forced_.push_back(element);
}
void UIElementGate::RemoveForcedElement(UI_Element element) { std::erase(forced_, element); }
void UIElementGate::AddLockedElement(UI_Element element) {
  if (!Holds(lockedElements_, element)) lockedElements_.push_back(element);
}
void UIElementGate::RemoveLockedElement(UI_Element element) { std::erase(lockedElements_, element); }
void UIElementGate::ClearLists() {
  forced_.clear();
  lockedElements_.clear();
}

bool UIElementGate::CanClickElement(UI_Element element) const {
  if (locked_) return false;
  // An empty forced list restricts nothing, so removing the last forced element opens the display
  // again.
  if (!forced_.empty() && !Holds(forced_, element)) return false;
  return !Holds(lockedElements_, element);
}

void UIElementGate::OnElementClicked(UI_Element element) {
  // A refused click leaves the previously remembered element in place.
  if (element != UI_Element::Invalid && CanClickElement(element)) last_ = element;
}

}  // namespace MOSK::VARN
