/*
 * Checks the widget variants and the scrollable popup list on a real engine, with a fake display
 * for the button gate and scripted mouse input for the popup. Layout results are compared with
 * numbers worked out from cell, pip, border and font sizes, so a change to a fixture's dimensions
 * changes the expected values too. Each test or fixture owns an Engine and moves time by ticking
 * it. The display pointer, time scale, localization, input source and camera state are reached
 * through static calls, so the tests that change them put them back before they end.
 */
#include "foundation/widgets/widget_variants.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "foundation/version.h"
#include "foundation/widgets/ui_scrollable_popup_list.h"
#include "platform/engine/core/engine.h"
#include "platform/engine/core/game_object.h"
#include "platform/engine/world/input.h"
#include "platform/engine/core/log_capture.h"
#include "platform/engine/io/object_template.h"
#include "platform/engine/world/physics.h"
#include "platform/engine/core/time.h"
#include "platform/engine/core/transform.h"
#include "platform/widgets/localization.h"
#include "platform/widgets/ui_camera.h"
#include "platform/widgets/ui_panel.h"
#include "platform/widgets/ui_progress_bar.h"
#include "platform/widgets/ui_tools.h"

namespace MOSK::Common {
namespace {

using namespace ostrel;
using namespace ostrel::ui;
using State = UIButtonColor::State;

// Lets through each element that is not in the locked set and keeps the reported clicks in order,
// so a test can check both whether a click was reported and for which element.
class FakeHud : public IUIGameServices {
 public:
  std::set<UI_Element> locked;
  std::vector<UI_Element> clicked;
  bool CanClickElement(UI_Element e) const override { return locked.count(e) == 0; }
  void OnElementClicked(UI_Element e) override { clicked.push_back(e); }
};

TEST(MoskButtonTest, ClicksThroughTheGateReachTheDisplay) {
  Engine engine;
  FakeHud hud;
  InGameInterface::SetUIGame(&hud);
  // One element is locked and another is left open, while Invalid stands for a button that has no
  // element and so never meets the gate. The table gives, for each, whether the display hears of
  // the click and whether the button's own handler runs.
  hud.locked = {UI_Element::EndRoundButton};
  struct Case {
    UI_Element id;
    bool reported;
    bool ran;
  } cases[] = {
      {UI_Element::Invalid, false, true},
      {UI_Element::MapButton, true, true},
      {UI_Element::EndRoundButton, false, false},
  };
  for (const Case& c : cases) {
    // The display is shared by the cases, so the clicks of the case before must go first.
    hud.clicked.clear();
    GameObject* go = GameObject::Create("button");
    go->AddComponent<UIWidget>();
    UITools::AddWidgetCollider(go);
    auto* b = go->AddComponent<MOSK_UIButton>();
    b->Id = c.id;
    int runs = 0;
    EventDelegate::Add(b->onClick, [&runs] { ++runs; });
    b->OnClick();
    EXPECT_EQ(hud.clicked, c.reported ? std::vector<UI_Element>{c.id} : std::vector<UI_Element>{})
        << static_cast<int>(c.id);
    EXPECT_EQ(runs, c.ran ? 1 : 0) << static_cast<int>(c.id);
  }
  // The display is a local object known to the interface by pointer; clearing it keeps later tests
  // from reaching a destroyed one.
  InGameInterface::SetUIGame(nullptr);
}

TEST(MoskButtonTest, GatedElementsShowNeitherHoverNorPressed) {
  Engine engine;
  FakeHud hud;
  InGameInterface::SetUIGame(&hud);
  hud.locked = {UI_Element::EndRoundButton};
  struct Case {
    UI_Element id;
    State asked;
    // For a refused state this is Normal, because the call leaves the fresh button as it was.
    // Disabled is not gated, so it shows even on the locked element.
    State shown;
  } cases[] = {
      {UI_Element::Invalid, State::Hover, State::Hover},
      {UI_Element::Invalid, State::Pressed, State::Pressed},
      {UI_Element::MapButton, State::Hover, State::Hover},
      {UI_Element::EndRoundButton, State::Hover, State::Normal},
      {UI_Element::EndRoundButton, State::Pressed, State::Normal},
      {UI_Element::EndRoundButton, State::Disabled, State::Disabled},
  };
  for (const Case& c : cases) {
    GameObject* go = GameObject::Create("button");
    go->AddComponent<UIWidget>();
    UITools::AddWidgetCollider(go);
    auto* b = go->AddComponent<MOSK_UIButton>();
    b->duration = 0.0f;
    b->Id = c.id;
    b->SetState(c.asked, true);
    EXPECT_EQ(b->state(), c.shown) << static_cast<int>(c.id) << " " << static_cast<int>(c.asked);
  }
  // A locked button still goes back to normal.
  GameObject* go = GameObject::Create("button");
  go->AddComponent<UIWidget>();
  auto* b = go->AddComponent<MOSK_UIButton>();
  b->Id = UI_Element::EndRoundButton;
  // Disabled comes first so that the return to Normal is a real change; a fresh button is Normal
  // already and would pass without it.
  b->SetState(State::Disabled, true);
  b->SetState(State::Normal, true);
  EXPECT_EQ(b->state(), State::Normal);
  InGameInterface::SetUIGame(nullptr);
}

class ScrollFocusTest : public ::testing::Test {
 protected:
  // Builds a view centred on 0, so a width of 300 puts its edges at -150 and 150, over a grid
  // whose child i lies at x = 100 * i. A second call makes a new view and points the members at
  // it, so no running spring or busy flag carries over from the first.
  void Build(int children, float viewWidth = 300.0f) {
    GameObject* go = GameObject::Create("view");
    panel = go->AddComponent<UIPanel>();
    panel->clipping = UIPanel::Clipping::SoftClip;
    panel->SetBaseClipRegion(Vector4(0, 0, viewWidth, 100));
    view = go->AddComponent<MOSK_UIScrollView>();
    GameObject* gridGo = UITools::AddChild(go, "grid");
    grid = gridGo->AddComponent<UIGrid>();
    grid->cellWidth = 100;
    for (int i = 0; i < children; ++i) UITools::AddWidget<UIWidget>(gridGo, i)->SetDimensions(80, 80);
    grid->Reposition();
    view->RelatedGrid = grid;
  }
  // The position the spring is heading for, not where the view is now. It can be read only once a
  // spring has begun, since the reference is empty until then.
  float Target() const { return view->_springPanel->target.x; }
  Engine engine;
  UIPanel* panel = nullptr;
  MOSK_UIScrollView* view = nullptr;
  UIGrid* grid = nullptr;
};

TEST_F(ScrollFocusTest, FocusSpringsAChildIntoViewHalfACellAndTwentyInside) {
  Build(10);
  view->FocusOnIndex(1);  // already visible
  view->FocusOnIndex(-1);
  EXPECT_FALSE(view->IsMoving());
  view->FocusOnIndex(7);  // at 700, right edge 150
  ASSERT_TRUE(view->IsMoving());
  EXPECT_FLOAT_EQ(Target(), 150.0f - 700.0f - 50.0f - 20.0f);
  view->FocusOnIndex(9);  // ignored while springing
  EXPECT_FLOAT_EQ(Target(), -620.0f);
  // About 3.3 s of game time, enough for the spring to settle and for the view's routine to clear
  // the busy flag.
  engine.TickFrames(200, 1.0f / 60.0f);
  EXPECT_FALSE(view->IsMoving());
  EXPECT_FLOAT_EQ(view->transform()->localPosition().x, -620.0f);
  view->FocusOnIndex(0);  // now off to the left: at 0, left edge 470
  // Moving the view by -620 shifts the visible range in its own space from -150..150 to 470..770.
  // The child at 0 is now beyond the left edge, and the new target is -620 + 540 = -80.
  EXPECT_FLOAT_EQ(Target(), -620.0f + (470.0f - 0.0f + 50.0f + 20.0f));
}

TEST_F(ScrollFocusTest, BestFitFocusesFromTheEndOrTheFirstChild) {
  Build(10);
  view->BestFit();  // 300 / 100 = 3 fit: child 10 - 1 - 3 = 6
  EXPECT_FLOAT_EQ(Target(), 150.0f - 600.0f - 70.0f);
  Build(2);
  view->BestFit();  // fewer children than fit: child 0, already visible
  // Three cells fit but there are only two children, so the index falls back to 0. The child at 0
  // lies inside the view and no spring starts.
  EXPECT_FALSE(view->IsMoving());
  Build(10, 250.0f);  // 2.5 cells: halves go to the even neighbour
  view->BestFit();
  // 2.5 rounds to 2, which picks child 10 - 1 - 2 = 7 at 700 and gives -645. Rounding up to 3
  // would pick child 6 at 600 and give -545.
  EXPECT_FLOAT_EQ(Target(), 125.0f - 700.0f - 70.0f);
}

// Sets up an indicator with a table, a template for pips 10 units wide, a marker and two arrows.
// The marker is a child of the page object and not of the table, so it is not among the children
// counted there.
class PageIndicatorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    GameObject* go = GameObject::Create("pages");
    pages = go->AddComponent<PageIndicator>();
    GameObject* tableGo = UITools::AddChild(go, "table");
    auto* table = tableGo->AddComponent<UITable>();
    pages->IndicatorTable = table;
    pages->SpriteEmptyPrefab = ObjectTemplate::FromBuilder("Pip", [](GameObject& root) {
      root.AddComponent<UISprite>()->SetDimensions(10, 10);
    });
    marker = UITools::AddWidget<UISprite>(go, 5, "marker");
    pages->SpriteHighlight = marker;
    for (const char* name : {"prev", "next"}) {
      GameObject* a = UITools::AddChild(go, name);
      pages->PageArrows.emplace_back(a->AddComponent<UIButton>());
    }
  }
  // Looks at the first arrow only; TogglePageArrows treats both alike.
  bool ArrowsOn() const { return pages->PageArrows[0]->gameObject()->activeSelf(); }
  Engine engine;
  PageIndicator* pages = nullptr;
  UISprite* marker = nullptr;
};

TEST_F(PageIndicatorTest, PipsFollowThePageCount) {
  pages->Initialize(3);
  ASSERT_EQ(pages->EmptyPageSprites.size(), 3u);
  EXPECT_TRUE(ArrowsOn());
  EXPECT_EQ(marker->alpha(), 1.0f);
  // The pips stand side by side from 0, each 10 wide, so the third covers 20 to 30 and has its
  // centre at 25.
  EXPECT_EQ(pages->EmptyPageSprites[2]->transform()->localPosition().x, 25.0f);
  EXPECT_EQ(marker->transform()->position(), pages->EmptyPageSprites[0]->transform()->position());

  pages->UpdatePageHighlight(2);
  EXPECT_EQ(marker->transform()->position(), pages->EmptyPageSprites[2]->transform()->position());
  pages->UpdatePageHighlight(7);  // no such pip: the marker stays
  EXPECT_EQ(marker->transform()->position(), pages->EmptyPageSprites[2]->transform()->position());

  GameObject* first = pages->EmptyPageSprites[0].get();
  pages->Initialize(3);  // the same count only resets the marker
  // The same object as before shows that the pips were kept, not built again.
  EXPECT_EQ(pages->EmptyPageSprites[0].get(), first);
  EXPECT_EQ(marker->transform()->position(), first->transform()->position());

  pages->Initialize(2);  // another count: new pips laid out from the start
  ASSERT_EQ(pages->EmptyPageSprites.size(), 2u);
  // The second of the new pips covers 10 to 20. If the three old pips still took up room in the
  // table, it would stand further right.
  EXPECT_EQ(pages->EmptyPageSprites[1]->transform()->localPosition().x, 15.0f);
  engine.Tick(0.01f);
  // Two children after a frame means that the old pips have left the table and that none came
  // back.
  EXPECT_EQ(pages->IndicatorTable->transform()->childCount(), 2);

  pages->Initialize(1);
  EXPECT_TRUE(pages->EmptyPageSprites.empty());
  EXPECT_FALSE(ArrowsOn());
  EXPECT_EQ(marker->alpha(), 0.0f);
}

TEST(LabelClampHeightTest, ShrinksAtMostTenSteps) {
  Engine engine;
  struct Case {
    float clamp;
    int size;
  } cases[] = {{40.0f, 20}, {20.0f, 11}, {1.0f, 10}};
  for (const Case& c : cases) {
    GameObject* go = GameObject::Create("label");
    auto* label = go->AddComponent<UILabel>();
    label->SetOverflowMethod(UILabel::Overflow::ResizeHeight);
    label->SetWidth(50);
    label->SetFontSize(20);
    label->SetText("aaaa bbbb");
    // Added after the label's font size is set, because the component takes the size it first
    // finds as its starting size.
    auto* clamp = go->AddComponent<LabelClampHeight>();
    clamp->_clampHeight = c.clamp;
    // A height equal to the clamp counts as fitting, so only the two smaller clamps ask for a
    // resize.
    EXPECT_EQ(clamp->NeedsResizing(), c.clamp < 40.0f);
    clamp->ResizeHeight();
    EXPECT_EQ(label->fontSize(), c.size) << c.clamp;
    clamp->ResizeHeight();  // every resize starts from the starting size
    EXPECT_EQ(label->fontSize(), c.size);
  }
}

TEST(FpsTest, ShowsTheMeanRateOfEachInterval) {
  Engine engine;
  GameObject* go = GameObject::Create("fps");
  auto* label = go->AddComponent<UILabel>();
  auto* fps = go->AddComponent<FPS>();
  fps->Target = label;
  // Four frames use 0.4 s of the 0.5 s interval, so nothing is written yet. By the sixth frame the
  // interval is over, and each frame has added 1 / 0.1 = 10.
  engine.TickFrames(4, 0.1f);
  EXPECT_EQ(label->text(), "");
  engine.TickFrames(2, 0.1f);
  EXPECT_EQ(label->text(), "FPS - 10.00");
  Time::SetTimeScale(0.0f);  // frames without game time add nothing
  // Without the check on the frame's length, each of these would add 0 / 0 to the sum and spoil
  // the next mean.
  engine.TickFrames(10, 0.1f);
  Time::SetTimeScale(1.0f);
  // Eleven frames of 0.05 s make 0.55 s, enough to end one interval, and each adds 1 / 0.05 = 20.
  engine.TickFrames(11, 0.05f);
  EXPECT_EQ(label->text(), "FPS - 20.00");
}

TEST(UIVersionTest, ShowsTheVersionOrTheUpdateText) {
  Engine engine;
  Localization::Reset();
  Localization::LoadCSV("KEY,English\nUI_UPDATE_VERSION,Update to {0}\n");
  GameObject* a = GameObject::Create("a");
  a->AddComponent<UILabel>();
  a->AddComponent<UIVersion>();
  GameObject* b = GameObject::Create("b");
  b->AddComponent<UILabel>();
  // The flag can be set after the component is added because Start reads it only in the tick
  // below.
  b->AddComponent<UIVersion>()->isUpdateLabel = true;
  LogCapture log;
  engine.Tick(0.01f);
  EXPECT_EQ(a->GetComponent<UILabel>()->text(), Version::AppVersion());
  EXPECT_EQ(b->GetComponent<UILabel>()->text(), "Update to " + Version::AppVersion());
  Localization::Reset();
}

TEST(DragScrollViewInfiniteTest, TheWheelScrollsItsView) {
  Engine engine;
  GameObject* go = GameObject::Create("view");
  go->AddComponent<UIPanel>()->clipping = UIPanel::Clipping::SoftClip;
  auto* sv = go->AddComponent<UIScrollView>();
  sv->movement = UIScrollView::Movement::Vertical;
  GameObject* item = UITools::AddChild(go, "item");
  // The item is 1000 high, so the view has content to move along its vertical axis.
  item->AddComponent<UIWidget>()->SetDimensions(100, 1000);
  auto* drag = item->AddComponent<UIDragScrollViewInfinite>();
  drag->scrollView = sv;
  drag->OnScroll(-1.0f);
  // A negative wheel step gives upward momentum. No tick is needed, since the scroll call changes
  // the momentum at once.
  EXPECT_GT(sv->currentMomentum().y, 0.0f);
}

// ---------------------------------------------------------------- scrollable popup list

std::shared_ptr<UIAtlas> Atlas() {
  auto atlas = std::make_shared<UIAtlas>("ui");
  for (const char* name : {"bg", "hl", "track", "thumb"}) {
    UISpriteData s;
    s.name = name;
    s.width = s.height = 16;
    // These borders enter the sizes expected below: the left and right ones together are the 4
    // added to the highlight's width.
    s.borderLeft = s.borderRight = s.borderTop = s.borderBottom = 2;
    atlas->AddSprite(s);
  }
  return atlas;
}

// Puts a popup with eight items under a panel and drives it through a camera with scripted clicks.
// Each change of value is recorded, and the handler also checks that the popup is the current one
// while its callback runs.
class ScrollablePopupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Input is static, so it is cleared before this test's source goes in, and TearDown clears it
    // again together with the camera's state.
    Input::ResetForTests();
    source = std::make_shared<ScriptedInputSource>();
    Input::SetSource(source);
    GameObject::Create("camera")->AddComponent<UICamera>();
    GameObject* root = GameObject::Create("root");
    root->AddComponent<UIPanel>();
    GameObject* go = UITools::AddChild(root, "popup");
    go->transform()->SetLocalPosition(Vector3(0, 200, 0));
    go->AddComponent<UIWidget>()->SetDimensions(100, 20);
    UITools::AddWidgetCollider(go);
    popup = go->AddComponent<UIScrollablePopupList>();
    popup->atlas = Atlas();
    popup->backgroundSprite = "bg";
    popup->highlightSprite = "hl";
    popup->scrollbarSpriteName = "track";
    popup->scrollbarForegroundName = "thumb";
    popup->trueTypeFont = std::make_shared<TrueTypeFont>("Arial");
    popup->isAnimated = false;
    popup->position = PopupListBase::Position::Below;
    for (int i = 0; i < 8; ++i) popup->items.push_back("item " + std::to_string(i));
    EventDelegate::Add(popup->onChange, [this] {
      changes.push_back(popup->value());
      EXPECT_EQ(UIScrollablePopupList::current(), popup);
    });
    engine.Tick(0.05f);
    // Drops whatever the first frame reported, so the tests see only the changes they cause
    // themselves.
    changes.clear();
  }
  void TearDown() override {
    Input::ResetForTests();
    UICamera::ResetState();
  }
  // The number of the next frame to run, since the current one is already past for scripted input.
  int frame() const { return Time::frameCount() + 1; }
  void ClickAt(Vector2 at) {
    // The press falls in the next frame and the release in the one after, so exactly two ticks
    // play the whole click.
    source->Click(frame(), frame() + 1, 0, at);
    engine.TickFrames(2, 0.05f);
  }
  static Vector2 ScreenOf(GameObject* go) {
    const Vector3 c = go->GetComponent<BoxCollider>()->bounds().center;
    // World origin lies at (960, 540) on the screen, so the popup at (0, 200) is clicked at (960,
    // 740).
    return {c.x + 960.0f, c.y + 540.0f};
  }
  Engine engine;
  std::shared_ptr<ScriptedInputSource> source;
  UIScrollablePopupList* popup = nullptr;
  std::vector<std::string> changes;
};

TEST_F(ScrollablePopupTest, OpensClippedToItsMaximumHeightWithAScrollBar) {
  ClickAt(ScreenOf(popup->gameObject()));
  ASSERT_TRUE(popup->isOpen());
  // Eight items would need 168 units, so the list is cut to 100 and the rest has to be scrolled.
  EXPECT_EQ(popup->background()->height(), 100);
  UIScrollView* sv = popup->scrollView();
  ASSERT_NE(sv, nullptr);
  EXPECT_TRUE(sv->shouldMoveVertically());
  ASSERT_TRUE(popup->scrollbarSprite);
  // The track is a 10-unit strip inside the right border.
  EXPECT_EQ(popup->scrollbarSprite->width(), 10);
  EXPECT_EQ(popup->scrollbarSprite->height(), 100);
  // As wide as the popup's inside (100 - 2 * (2 + 4)) plus the highlight's borders, less 5.
  EXPECT_EQ(popup->highlight()->width(), 88 + 4 - 5);
  // A click on an open list's popup changes nothing.
  ClickAt(ScreenOf(popup->gameObject()));
  EXPECT_TRUE(popup->isOpen());
}

TEST_F(ScrollablePopupTest, ZeroMaximumHeightTakesTheFullListOnceAndKeepsIt) {
  popup->maxHeight = 0;
  popup->Open();
  // Eight rows of 16 + 4 make 160, and the 4 in front and the 2 * 2 behind bring it to 168.
  const int full = 4 + 8 * (16 + 4) + 2 * 2;
  EXPECT_EQ(popup->background()->height(), full);
  EXPECT_EQ(popup->maxHeight, full);
  UICamera::SetSelectedObject(nullptr);
  popup->Close();
  popup->items.push_back("one more");
  popup->Open();
  // Nine items would need 188. The first opening stored 168 as the maximum, so the list keeps that
  // height.
  EXPECT_EQ(popup->background()->height(), full);
}

TEST_F(ScrollablePopupTest, PressingTheScrollBarKeepsItOpenAndPressingElsewhereCloses) {
  ClickAt(ScreenOf(popup->gameObject()));
  ASSERT_TRUE(popup->isOpen());
  // The right part of the track (its left part lies under the items' hit areas here).
  ClickAt(ScreenOf(popup->scrollbarSprite->gameObject()) + Vector2(3, 0));
  EXPECT_TRUE(popup->isOpen());
  UICamera::SetSelectedObject(popup->gameObject());
  // This point maps to world (-910, -490), well away from the popup at (0, 200) and its list.
  ClickAt(Vector2(50, 50));
  EXPECT_FALSE(popup->isOpen());
  EXPECT_TRUE(changes.empty());
}

TEST_F(ScrollablePopupTest, PickingAnItemSetsTheValueAndCloses) {
  popup->Open();
  ClickAt(ScreenOf(popup->labels()[1]->gameObject()));
  EXPECT_FALSE(popup->isOpen());
  EXPECT_EQ(changes, (std::vector<std::string>{"item 1"}));
  popup->Open();
  // Opening again starts the highlight on the current value, so one step down reaches "item 2".
  // The arrow key both picks that item and closes the list.
  EXPECT_EQ(popup->highlightedLabel(), popup->labels()[1].get());
  popup->OnKey(KeyCode::DownArrow);
  EXPECT_EQ(popup->value(), "item 2");
  EXPECT_FALSE(popup->isOpen());
  popup->Open();
  popup->OnKey(KeyCode::Escape);
  EXPECT_FALSE(popup->isOpen());
  popup->SetValue("");
  // Only the two picks are counted: neither Escape nor the SetValue call above adds a change.
  EXPECT_EQ(changes.size(), 2u);
}

TEST_F(ScrollablePopupTest, PickingAnItemPastAListEditedWhileOpenIsIgnored) {
  popup->Open();
  ASSERT_EQ(popup->labels().size(), 8u);
  popup->items.resize(2);
  // Shrinking the vector alone keeps its capacity, so a stale read of item 6 might still find old
  // memory. Asking for the spare room to be released makes such a read more likely to show.
  popup->items.shrink_to_fit();
  // The eight labels outlive the edit, so this one stands for index 6 while the list has two items
  // left.
  popup->Select(popup->labels()[6].get(), true);
  EXPECT_TRUE(changes.empty());
  popup->Select(popup->labels()[1].get(), true);  // still within the items
  EXPECT_EQ(changes, (std::vector<std::string>{"item 1"}));
}

}  // namespace
}  // namespace MOSK::Common
