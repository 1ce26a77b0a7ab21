/*
 * Checks the click gate in two parts: a table that sets up a fresh gate per row and asks about one
 * element, and a sequence on a single gate where every step builds on the lists and the remembered
 * click left by the steps before.
 */
#include "scenario/ui_element_gate.h"

#include <gtest/gtest.h>

namespace MOSK::VARN {
namespace {

using E = MOSK::Common::UI_Element;

TEST(UIElementGateTest, WhatMayBeClicked) {
  struct Row {
    const char* what;
    bool locked;
    std::vector<E> forced, lockedElements;
    E element;
    bool can;
  };
  // The last two rows fix the precedence: a locked element stays refused though it is forced, and
  // the lock refuses even a forced element.
  const std::vector<Row> rows = {
      {"open display", false, {}, {}, E::MapButton, true},
      {"locked display", true, {}, {}, E::MapButton, false},
      {"forced and listed", false, {E::EndRoundButton}, {}, E::EndRoundButton, true},
      {"forced, not listed", false, {E::EndRoundButton}, {}, E::MapButton, false},
      {"locked element", false, {}, {E::MapButton}, E::MapButton, false},
      {"other element than the locked one", false, {}, {E::MapButton}, E::ItemsButton, true},
      {"forced and locked at once", false, {E::MapButton}, {E::MapButton}, E::MapButton, false},
      {"lock wins over forced", true, {E::MapButton}, {}, E::MapButton, false},
  };
  for (const Row& r : rows) {
    UIElementGate gate;
    gate.SetIsLocked(r.locked);
    for (E e : r.forced) gate.AddForcedElement(e);
    for (E e : r.lockedElements) gate.AddLockedElement(e);
    EXPECT_EQ(gate.CanClickElement(r.element), r.can) << r.what;
  }
}

TEST(UIElementGateTest, OnlyClicksThroughTheGateAreRemembered) {
  UIElementGate gate;
  gate.AddForcedElement(E::EndRoundButton);
  gate.OnElementClicked(E::MapButton);
  EXPECT_EQ(gate.LastTutorialClicked(), E::Invalid);
  gate.OnElementClicked(E::EndRoundButton);
  EXPECT_EQ(gate.LastTutorialClicked(), E::EndRoundButton);
  // The element is already forced, so this second add changes nothing and the single removal below
  // empties the list.
  gate.AddForcedElement(E::EndRoundButton);
  gate.RemoveForcedElement(E::EndRoundButton);
  EXPECT_TRUE(gate.forced().empty()) << "added once, removed once";
  // Before the clear, ItemsButton is refused by both lists and EndRoundButton by the forced list
  // alone, so the two expectations together show that both lists went.
  gate.AddLockedElement(E::ItemsButton);
  gate.AddForcedElement(E::MapButton);
  gate.ClearLists();
  EXPECT_TRUE(gate.CanClickElement(E::ItemsButton));
  EXPECT_TRUE(gate.CanClickElement(E::EndRoundButton));
}

}  // namespace
}  // namespace MOSK::VARN
