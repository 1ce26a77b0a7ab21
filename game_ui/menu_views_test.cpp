/*
 * Checks the card list against a real pool, grid and engine, with one table row for each edge
 * case. Every row gets a new Engine and a new Rig, which wires a menu to a grid and a pool of test
 * cards. Cards report loads and refreshes through a shared global counter, and the menu exposes
 * switches for its two overridable decisions. Rows that hide the menu first see cards returned at
 * once; the others must tick the engine to let the hide routine end.
 */
#include "game_ui/menu_views.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "game_ui/interface_scene.h"
#include "game_ui/message_popup.h"
#include "platform/engine/core/engine.h"
#include "platform/engine/core/game_object.h"
#include "platform/engine/core/scene.h"
#include "platform/engine/core/transform.h"
#include "platform/engine/io/object_template.h"
#include "platform/widgets/ui_grid.h"
#include "platform/widgets/ui_widget.h"

namespace MOSK::VARN {
namespace {

struct Counts {
  int loads = 0;
  int refreshes = 0;
};
// The pool creates cards through the plain function BuildCard, which has no way to pass in a
// test's counters. The Rig points this at its own counts and sets it back to null on destruction.
Counts* g_counts = nullptr;

class Card : public MiniViewBase<std::string> {
 public:
  // The base refresh calls LoadModel, so one refresh also adds one load.
  void Refresh() override {
    if (g_counts) ++g_counts->refreshes;
    MiniViewBase<std::string>::Refresh();
  }
  // Hiding takes a while, as the animated cards' routines do.
  ostrel::Routine CoroutineTweenVisibility(bool isVisible) override {
    // Only hiding waits. The 0.3 s pause gives the tests a span in which a removed card has left
    // the list but is not yet back in the pool.
    if (!isVisible) co_await ostrel::WaitForSeconds(0.3f);
    gameObject()->SetActive(isVisible);
  }

 protected:
  void LoadModel() override {
    if (g_counts) ++g_counts->loads;
  }
};

class Menu : public VARN_MenuViewManager<std::string> {
 public:
  bool startActive = true;
  bool gateOpen = true;
  bool ViewsStartActive() const override { return startActive; }

 protected:
  bool CanClickMiniView(MiniViewBase<>*) override { return gateOpen; }
};

// The widget is needed because SetIsSelected finds it with GetComponent on the card's own object.
void BuildCard(ostrel::GameObject& root) {
  root.SetName("Card");
  root.AddComponent<ostrel::ui::UIWidget>();
  root.AddComponent<Card>();
}

struct Rig {
  Rig() {
    g_counts = &counts;
    // The menu looks for its grid once, in Initialize, so it should not wake before the grid is
    // attached. The scope lasts to the end of the constructor and covers all the wiring.
    ostrel::DeferredAwakeScope defer;
    ostrel::GameObject* go = ostrel::GameObject::Create("Menu");
    menu = go->AddComponent<Menu>();
    ostrel::GameObject* gridGo = ostrel::GameObject::Create("Grid");
    gridGo->transform()->SetParent(go->transform(), false);
    grid = gridGo->AddComponent<ostrel::ui::UIGrid>();
    ostrel::GameObject* poolGo = ostrel::GameObject::Create("Pool");
    pool = poolGo->AddComponent<Common::PrefabPool>();
    pool->Prefab = ostrel::ObjectTemplate::FromBuilder("Card", &BuildCard);
    pool->Size = 4;
    pool->GrowIfEmpty = true;
    menu->_prefabPool = pool;
    visibility = std::make_shared<std::vector<bool>>();
    // The handler holds its own shared pointer to the record, so the vector stays alive as long as
    // the event can still call it.
    menu->VisibilityChanged.Add([v = visibility](bool shown) { v->push_back(shown); });
  }
  ~Rig() {
    // The menu goes first because its Shutdown gives the remaining cards back to the pool, which
    // must still exist then.
    ostrel::Object::DestroyImmediate(menu->gameObject());
    ostrel::Object::DestroyImmediate(pool->gameObject());
    g_counts = nullptr;
  }
  Card* Add(int index = -1) { return dynamic_cast<Card*>(menu->CreateNewView(index)); }

  Counts counts;
  Menu* menu = nullptr;
  ostrel::ui::UIGrid* grid = nullptr;
  Common::PrefabPool* pool = nullptr;
  std::shared_ptr<std::vector<bool>> visibility;
};

TEST(MenuViewsTest, TheListsEdgeCases) {
  struct Case {
    const char* name;
    std::function<void(Rig&, ostrel::Engine&)> run;
  };
  const std::vector<Case> cases = {
      {"a card inserted at 0 goes first in the list and under the grid",
       [](Rig& r, ostrel::Engine&) {
         Card* a = r.Add();
         r.Add();
         r.Add();
         // With three cards listed, inserting at 0 moves the first one from index 0 to index 1.
         Card* first = r.Add(0);
         ASSERT_NE(first, nullptr);
         EXPECT_EQ(r.menu->Items.front().get(), first);
         EXPECT_EQ(r.grid->transform()->GetChild(0), first->transform());
         EXPECT_EQ(r.menu->IndexOf(a), 1);
         EXPECT_EQ(first->transform()->localScale(), ostrel::Vector3(1, 1, 1));
         // Four cards fit in the 32 reserved places, so the capacity has not changed.
         EXPECT_EQ(r.menu->Items.capacity(), 32u);
       }},
      {"cards start inactive when the manager says so",
       [](Rig& r, ostrel::Engine&) {
         r.menu->startActive = false;
         EXPECT_FALSE(r.Add()->gameObject()->activeSelf());
         r.menu->startActive = true;
         EXPECT_TRUE(r.Add()->gameObject()->activeSelf());
       }},
      {"a hidden manager returns a removed card at once",
       [](Rig& r, ostrel::Engine&) {
         Card* c = r.Add();
         // Hiding first sends RemoveView down its direct path, so the pool count drops to 0
         // without any engine tick.
         r.menu->Hide();
         r.menu->RemoveView(c);
         EXPECT_EQ(r.pool->Count(), 0);
         EXPECT_TRUE(r.menu->Items.empty());
       }},
      {"a showing manager returns it after the card's hide routine",
       [](Rig& r, ostrel::Engine& e) {
         Card* c = r.Add();
         r.menu->RemoveView(c);
         EXPECT_TRUE(r.menu->Items.empty());
         EXPECT_EQ(r.pool->Count(), 1);
         // Two frames of 0.1 s reach 0.2 s, short of the 0.3 s wait, so the card still counts as
         // out. Three more bring the total to 0.5 s and the card is back.
         e.TickFrames(2, 0.1f);
         EXPECT_EQ(r.pool->Count(), 1);
         e.TickFrames(3, 0.1f);
         EXPECT_EQ(r.pool->Count(), 0);
       }},
      {"the same model twice loads once and refreshes once",
       [](Rig& r, ostrel::Engine&) {
         std::string model = "wolf";
         Card* c = r.Add();
         c->SetModel(&model);
         // The first call loads. This one finds the same pointer and goes through Refresh, which
         // gives one refresh and a second load.
         c->SetModel(&model);
         EXPECT_EQ(r.counts.loads, 2);  // the refresh loads again
         EXPECT_EQ(r.counts.refreshes, 1);
         EXPECT_EQ(c->Model(), &model);
       }},
      {"selection tints white, the rest half grey",
       [](Rig& r, ostrel::Engine&) {
         Card* c = r.Add();
         c->SetIsSelected(false);
         EXPECT_EQ(c->GetComponent<ostrel::ui::UIWidget>()->color(), ostrel::Color(0.5f, 0.5f, 0.5f, 1.0f));
         c->SetIsSelected(true);
         EXPECT_EQ(c->GetComponent<ostrel::ui::UIWidget>()->color(), ostrel::Color(1, 1, 1, 1));
       }},
      {"a click selects through the gate; -1 once the selected card is gone",
       [](Rig& r, ostrel::Engine&) {
         std::string a = "a", b = "b";
         Card* first = r.Add();
         first->SetModel(&a);
         Card* second = r.Add();
         second->SetModel(&b);
         r.menu->gateOpen = false;
         // With the gate closed the press arrives but selects nothing, so the index stays at -1.
         second->OnMiniViewButtonClicked();
         EXPECT_EQ(r.menu->GetSelectedIndex(), -1);
         r.menu->gateOpen = true;
         second->OnMiniViewButtonClicked();
         EXPECT_EQ(r.menu->GetSelectedIndex(), 1);
         EXPECT_EQ(r.menu->GetSelectedModel(), &b);
         // Two cards have indexes 0 and 1, so 2 is refused and the earlier selection survives.
         EXPECT_FALSE(r.menu->SelectIndex(2));
         EXPECT_EQ(r.menu->GetSelectedIndex(), 1);
         // The card's hide routine has not finished, yet the index is already -1 because the
         // lookup goes through Items.
         r.menu->RemoveView(second);
         EXPECT_EQ(r.menu->GetSelectedIndex(), -1);
         EXPECT_EQ(r.menu->GetSelectedModel(), nullptr);
         EXPECT_TRUE(r.menu->SelectIndex(0));
         EXPECT_EQ(r.menu->GetSelectedModel(), &a);
       }},
      {"visibility events only on a change",
       [](Rig& r, ostrel::Engine&) {
         // The menu is already showing, so this call raises no event. The next three calls each
         // change the state and record false, true and false.
         r.menu->Show();
         r.menu->Hide();
         r.menu->Show();
         r.menu->ToggleVisibility();
         EXPECT_EQ(*r.visibility, (std::vector<bool>{false, true, false}));
       }},
      {"the confirmation dialog is the interface's interrupt popup",
       [](Rig& r, ostrel::Engine&) {
         EXPECT_FALSE(r.menu->IsConfirmationDialogOpen());  // no interface at all
         BuildUIScene(*ostrel::SceneManager::GetActiveScene());
         MessagePopup* interrupt = InterfacePopups::Current()->MessageDialogInterrupt.get();
         EXPECT_FALSE(r.menu->IsConfirmationDialogOpen());
         ASSERT_TRUE(interrupt->ShowNormalMessage("Sure?", PopupOptions{}, true, nullptr));
         EXPECT_TRUE(r.menu->IsConfirmationDialogOpen());
         interrupt->Close(false, nullptr);
         EXPECT_FALSE(r.menu->IsConfirmationDialogOpen());
         // The Rig destroys just its menu and pool, so the row removes the interface objects it
         // built itself.
         ostrel::Object::DestroyImmediate(interrupt->transform()->parent()->gameObject());
       }},
      {"clearing empties the list and returns every card",
       [](Rig& r, ostrel::Engine&) {
         r.Add();
         r.Add();
         // On a hidden menu each removal returns its card directly, so the count can be checked
         // without ticking.
         r.menu->Hide();
         r.menu->Clear();
         EXPECT_TRUE(r.menu->Items.empty());
         EXPECT_EQ(r.pool->Count(), 0);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The engine is declared before the Rig so that it outlives it: the Rig's destructor still
    // destroys engine objects.
    ostrel::Engine engine;
    Rig rig;
    c.run(rig, engine);
  }
}

}  // namespace
}  // namespace MOSK::VARN
