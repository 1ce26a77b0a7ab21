/*
 * Plays scripted mouse, touch and key input through a ticking engine and checks which object hears
 * which event, and in what order. The fixture makes the camera and the input source; a test builds
 * its widgets, queues events for coming frames and ticks the engine over them. Recorder components
 * write what they hear into one log, which Take hands over and empties. Events have to be queued
 * before the tick that plays them. The later tests put real controls on the widgets and check
 * their values and callbacks.
 */
#include "platform/widgets/ui_camera.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/engine/core/engine.h"
#include "platform/engine/core/game_object.h"
#include "platform/engine/world/input.h"
#include "platform/engine/world/physics.h"
#include "platform/engine/core/time.h"
#include "platform/engine/core/transform.h"
#include "platform/widgets/ui_button.h"
#include "platform/widgets/ui_controls.h"
#include "platform/widgets/ui_drag_scroll_view.h"
#include "platform/widgets/ui_panel.h"
#include "platform/widgets/ui_scroll_view.h"
#include "platform/widgets/ui_tools.h"
#include "platform/widgets/ui_widget.h"

namespace ostrel::ui {
namespace {

// Leads the Recorders to the running fixture's log, since AddComponent builds them without
// arguments. While it is null, Note drops what it hears.
std::vector<std::string>* g_log = nullptr;

// Logs every handler call as "name event", so one list shows the order of events across several
// objects.
class Recorder : public Behaviour, public IUIEventHandler {
 public:
  void OnHover(bool over) override { Note(over ? "hover" : "unhover"); }
  void OnPress(bool p) override { Note(p ? "press" : "release"); }
  // The pointer's id tells the buttons apart: -2 is the right one. A click of another button is
  // logged as a plain click.
  void OnClick() override { Note(UICamera::currentTouchID() == -2 ? "rightclick" : "click"); }
  void OnDoubleClick() override { Note("doubleclick"); }
  void OnSelect(bool s) override { Note(s ? "select" : "deselect"); }
  void OnDragStart() override { Note("dragstart"); }
  void OnDragEnd() override { Note("dragend"); }
  void OnScroll(float d) override { Note("scroll " + std::to_string(static_cast<int>(d))); }
  void OnKey(KeyCode k) override { Note("key " + KeyCodeName(k)); }

 private:
  void Note(const std::string& what) {
    if (g_log) g_log->push_back(gameObject()->name() + " " + what);
  }
};

// Screen point of a UI world point (pixels centred on the screen).
Vector2 Screen(float x, float y) { return {960.0f + x, 540.0f + y}; }

class UICameraTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The input is global, so it is reset before and after a test; events left in the queue would
    // otherwise reach the next one.
    Input::ResetForTests();
    source = std::make_shared<ScriptedInputSource>();
    Input::SetSource(source);
    g_log = &log;
    GameObject::Create("camera")->AddComponent<UICamera>();
    engine.Tick(0.01f);
  }
  void TearDown() override {
    // Must be cleared before the members go: log is declared last and so destroyed first, while
    // the engine, declared first, outlives it and its Recorders could still write.
    g_log = nullptr;
    Input::ResetForTests();
    UICamera::ResetState();
  }
  // Makes a widget that can be hit and logs its events. x and y are local to the parent; without
  // one they are offsets from the screen's centre, the same numbers Screen takes.
  UIWidget* Widget(const std::string& name, int depth, int w, int h, float x = 0, float y = 0,
                   GameObject* parent = nullptr) {
    GameObject* go = parent ? UITools::AddChild(parent, name) : GameObject::Create(name);
    UIWidget* widget = go->AddComponent<UIWidget>();
    widget->SetDepth(depth);
    widget->SetDimensions(w, h);
    go->transform()->SetLocalPosition(Vector3(x, y, 0));
    UITools::AddWidgetCollider(go);
    go->AddComponent<Recorder>();
    return widget;
  }
  // The frame that the next tick will run, which is the one to queue events for.
  int frame() const { return Time::frameCount() + 1; }
  // Presses in the next frame and releases in the one after, then runs both. A call takes 0.1 s of
  // engine time, so two in a row at one place fall within the 0.35 s of a double click.
  void Click(Vector2 at, int button = 0) {
    const int f = frame();
    source->Click(f, f + 1, button, at);
    engine.TickFrames(2, 0.05f);
  }
  std::vector<std::string> Take() {
    auto out = log;
    log.clear();
    return out;
  }
  using V = std::vector<std::string>;
  Engine engine;
  std::shared_ptr<ScriptedInputSource> source;
  std::vector<std::string> log;
};

TEST_F(UICameraTest, AClickReachesOnlyTheTopWidget) {
  Widget("back", 0, 400, 400);
  Widget("front", 5, 100, 100);
  Click(Screen(0, 0));
  // Hover is told a second time between the release and the click, although the pointer never left
  // the widget.
  EXPECT_EQ(Take(), (V{"front hover", "front press", "front select", "front release", "front hover", "front click"}));
  // 150 lies beyond front's half width of 50 but within back's 200; the 300 cast below lies beyond
  // both.
  Click(Screen(150, 0));
  EXPECT_EQ(Take(), (V{"front unhover", "back hover", "back press", "front deselect", "back select", "back release",
                       "back hover", "back click"}));
  EXPECT_EQ(UICamera::Raycast(Screen(0, 0))->name(), "front");
  EXPECT_EQ(UICamera::Raycast(Screen(300, 0)), nullptr);
}

TEST_F(UICameraTest, ABlockerSwallowsEveryPointerEvent) {
  Widget("button", 5, 100, 100);
  GameObject* blocker = GameObject::Create("blocker");
  auto* bw = blocker->AddComponent<UIWidget>();
  bw->SetDepth(1000);
  bw->SetDimensions(1920, 1080);
  // The blocker gets a collider but no Recorder: it takes the events and the log stays empty,
  // while the pointer still counts as over the UI.
  UITools::AddWidgetCollider(blocker);
  Click(Screen(0, 0));
  EXPECT_TRUE(Take().empty());
  EXPECT_TRUE(UICamera::IsPointerOverUIObject());
  blocker->SetActive(false);
  Click(Screen(0, 0));
  EXPECT_EQ(Take(), (V{"button hover", "button press", "button select", "button release", "button hover",
                       "button click"}));
}

TEST_F(UICameraTest, ClippedPartsAndInvisibleWidgetsTakeNoHits) {
  GameObject* clip = GameObject::Create("clip");
  auto* panel = clip->AddComponent<UIPanel>();
  panel->clipping = UIPanel::Clipping::SoftClip;
  // The region is 100 by 100 around the origin, so it ends at 50, and "outside", which starts at
  // 180, is wholly clipped.
  panel->SetBaseClipRegion(Vector4(0, 0, 100, 100));
  Widget("inside", 1, 40, 40, 0, 0, clip);
  Widget("outside", 1, 40, 40, 200, 0, clip);
  EXPECT_EQ(UICamera::Raycast(Screen(0, 0))->name(), "inside");
  EXPECT_EQ(UICamera::Raycast(Screen(200, 0)), nullptr);
  // Depth 9 would beat the depth 1 of "inside" if a widget with zero alpha still took hits.
  UIWidget* ghost = Widget("ghost", 9, 40, 40, 0, 0);
  ghost->SetAlpha(0.0f);
  EXPECT_EQ(UICamera::Raycast(Screen(0, 0))->name(), "inside");
}

TEST_F(UICameraTest, DoubleAndRightClicksAndTheFallThrough) {
  Widget("w", 0, 100, 100);
  Click(Screen(0, 0));
  Take();
  Click(Screen(0, 0));  // 0.1 s later
  // No hover comes before the press and no select after it: the first click left the pointer over
  // w and w selected.
  EXPECT_EQ(Take(), (V{"w press", "w release", "w hover", "w click", "w doubleclick"}));
  Click(Screen(0, 0), 1);
  const V right = Take();
  EXPECT_NE(std::find(right.begin(), right.end(), "w rightclick"), right.end());

  // The floor has neither widget nor collider, so no cast can find it and its events can only come
  // by way of the fall-through.
  GameObject* floor = GameObject::Create("floor");
  floor->AddComponent<Recorder>();
  UICamera::SetFallThrough(floor);
  Click(Screen(500, 0));
  const V fell = Take();
  EXPECT_NE(std::find(fell.begin(), fell.end(), "floor click"), fell.end());
  // A press the fall-through holds is not over a widget, and no cast finds it.
  source->AtFrame(frame(), InputEvent::MouseMoveTo(Screen(500, 0)));
  source->AtFrame(frame(), InputEvent::MouseDown(0, Screen(500, 0)));
  engine.Tick(0.02f);
  EXPECT_EQ(UICamera::Raycast(Screen(500, 0)), nullptr);
  EXPECT_FALSE(UICamera::IsPointerOverUIObject());
  // The release over the floor, the move and the new press all share one frame, so a single tick
  // takes the pointer from the floor to w.
  source->AtFrame(frame(), InputEvent::MouseUp(0, Screen(500, 0)));
  source->AtFrame(frame(), InputEvent::MouseMoveTo(Screen(0, 0)));
  source->AtFrame(frame(), InputEvent::MouseDown(0, Screen(0, 0)));
  engine.Tick(0.02f);
  EXPECT_TRUE(UICamera::IsPointerOverUIObject());
  source->AtFrame(frame(), InputEvent::MouseUp(0, Screen(0, 0)));
  engine.Tick(0.02f);
}

TEST_F(UICameraTest, HoverWheelAndKeysGoToTheirTargets) {
  Widget("w", 0, 100, 100);
  source->AtFrame(frame(), InputEvent::MouseMoveTo(Screen(0, 0)));
  engine.Tick(0.02f);
  EXPECT_EQ(Take(), (V{"w hover"}));
  EXPECT_EQ(UICamera::hoveredObject()->name(), "w");
  // The wheel event carries no position; it goes to the object the pointer was left over.
  source->AtFrame(frame(), InputEvent::Wheel(Vector2(0, 2)));
  engine.Tick(0.02f);
  EXPECT_EQ(Take(), (V{"w scroll 2"}));
  source->AtFrame(frame(), InputEvent::MouseMoveTo(Screen(300, 300)));
  engine.Tick(0.02f);
  EXPECT_EQ(Take(), (V{"w unhover"}));
  EXPECT_FALSE(UICamera::IsPointerOverUIObject());

  // The pointer now rests away from w, so the Escape below can reach it only through the
  // selection, not through the hover.
  UICamera::SetSelectedObject(UICamera::Raycast(Screen(0, 0)));
  Take();
  source->KeyPress(frame(), frame() + 1, KeyCode::Escape);
  engine.TickFrames(2, 0.02f);
  // The key is down in one frame and up in the next, but is told once.
  EXPECT_EQ(Take(), (V{"w key escape"}));
}

TEST_F(UICameraTest, ButtonsChangeStateAndRunTheirClickDelegates) {
  UIWidget* w = Widget("button", 0, 100, 100);
  w->SetColor(Color::white);
  auto* button = w->gameObject()->AddComponent<UIButton>();
  // Without a fade the new colour is there within the same tick, so it can be compared exactly.
  button->duration = 0.0f;
  int clicks = 0;
  EventDelegate::Add(button->onClick, [&] {
    ++clicks;
    // Checked inside the delegate because current() is meant for the time a callback runs.
    EXPECT_EQ(UIButton::current(), button);
  });
  source->AtFrame(frame(), InputEvent::MouseMoveTo(Screen(0, 0)));
  engine.Tick(0.02f);
  EXPECT_EQ(button->state(), UIButtonColor::State::Hover);
  EXPECT_EQ(w->color(), button->hover);
  source->AtFrame(frame(), InputEvent::MouseDown(0, Screen(0, 0)));
  engine.Tick(0.02f);
  EXPECT_EQ(button->state(), UIButtonColor::State::Pressed);
  source->AtFrame(frame(), InputEvent::MouseUp(0, Screen(0, 0)));
  engine.Tick(0.02f);
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(button->state(), UIButtonColor::State::Hover);
  button->SetIsEnabled(false);
  EXPECT_EQ(button->state(), UIButtonColor::State::Disabled);
  EXPECT_EQ(w->color(), button->disabledColor);
  // The pointer is in the same place as for the click that counted; only the disabled state keeps
  // the count at 1.
  Click(Screen(0, 0));
  EXPECT_EQ(clicks, 1);
}

TEST_F(UICameraTest, ATouchDragMovesAScrollViewAndMomentumDecays) {
  GameObject* viewGo = GameObject::Create("view");
  auto* panel = viewGo->AddComponent<UIPanel>();
  panel->clipping = UIPanel::Clipping::SoftClip;
  panel->SetBaseClipRegion(Vector4(0, 0, 300, 200));
  auto* view = viewGo->AddComponent<UIScrollView>();
  view->movement = UIScrollView::Movement::Vertical;
  // The rows lie 60 apart. Row 1 is centred at 75 - 60 = 15 and 50 high, so it covers -10 to 40
  // and is the one under the drag's start at 0.
  for (int i = 0; i < 10; ++i) {
    UIWidget* row = Widget("row" + std::to_string(i), i, 280, 50, 0, 75.0f - 60.0f * i, viewGo);
    row->gameObject()->AddComponent<UIDragScrollView>();
  }
  view->ResetPosition();
  const float start = viewGo->transform()->localPosition().y;
  // The finger moves up 100 pixels over 10 frames. After 11 ticks it is still down, so the
  // momentum read below is that of a held drag; the release comes with the tick after.
  source->Drag(frame(), 10, 0, Screen(0, 0), Screen(0, 100));
  engine.TickFrames(11, 1.0f / 60.0f);
  const float dragged = viewGo->transform()->localPosition().y - start;
  EXPECT_FLOAT_EQ(dragged, 100.0f);  // the drag threshold's movement is kept
  const V events = Take();
  EXPECT_NE(std::find(events.begin(), events.end(), "row1 dragstart"), events.end());
  EXPECT_EQ(std::find(events.begin(), events.end(), "row1 click"), events.end());  // a drag is no tap
  const Vector3 momentum = view->currentMomentum();
  EXPECT_GT(momentum.y, 0.0f);
  engine.Tick(1.0f / 60.0f);  // the release
  float before = viewGo->transform()->localPosition().y;
  engine.Tick(1.0f / 60.0f);
  const float firstStep = viewGo->transform()->localPosition().y - before;
  EXPECT_GT(firstStep, 0.0f);
  EXPECT_LT(view->currentMomentum().y, momentum.y);
  // Ten seconds of engine time, by which the momentum must have come down to exactly zero.
  engine.TickFrames(600, 1.0f / 60.0f);
  EXPECT_EQ(view->currentMomentum(), Vector3::zero);
  // The view must have coasted further than the one step measured above.
  EXPECT_GT(viewGo->transform()->localPosition().y - start, 100.0f + firstStep);
}

TEST_F(UICameraTest, TogglesFormGroupsAndInputsTakeTypedText) {
  UIWidget* a = Widget("a", 0, 50, 50, -100, 0);
  UIWidget* b = Widget("b", 0, 50, 50, 100, 0);
  auto* ta = a->gameObject()->AddComponent<UIToggle>();
  auto* tb = b->gameObject()->AddComponent<UIToggle>();
  ta->group = tb->group = 3;
  // Turned on without notification, so the test starts with a as the group's active toggle.
  ta->Set(true, false);
  int changes = 0;
  EventDelegate::Add(tb->onChange, [&] { ++changes; });
  Click(Screen(100, 0));
  EXPECT_TRUE(tb->value());
  EXPECT_FALSE(ta->value());
  // Only b's changes are counted; a going off runs a's own delegates.
  EXPECT_EQ(changes, 1);
  Click(Screen(100, 0));  // the last one of a group stays on
  EXPECT_TRUE(tb->value());
  EXPECT_EQ(UIToggle::GetActiveToggle(3), tb);

  UIWidget* field = Widget("field", 0, 200, 40, 0, -200);
  auto* input = field->gameObject()->AddComponent<UIInput>();
  input->characterLimit = 5;
  input->validation = UIInput::Validation::Integer;
  std::string submitted;
  EventDelegate::Add(input->onSubmit, [&] { submitted = UIInput::current()->value(); });
  Click(Screen(0, -200));
  EXPECT_TRUE(input->isSelected());
  source->Type(frame(), "12a34567\n");
  engine.Tick(0.02f);
  // The a is no digit and is dropped, 1 to 5 fill the limit, 6 and 7 find the field full, and the
  // line break still submits.
  EXPECT_EQ(input->value(), "12345");
  EXPECT_EQ(submitted, "12345");
  source->Type(frame(), "\b\b");
  engine.Tick(0.02f);
  // Two backspaces take the 5 and the 4.
  EXPECT_EQ(input->value(), "123");
}

// Select-all on focus: the first typed text after gaining the focus replaces
// the value, later text adds to it, and a field without the switch appends.
TEST_F(UICameraTest, SelectAllOnFocusReplacesTheValueWithTheNextTypedText) {
  struct Case {
    const char* name;
    bool selectAll;
    const char* typed;      // typed once the field has the focus
    const char* expected;
  };
  // In "ab\bcd" the a replaces "secret", the backspace takes only the b, and c and d are added,
  // giving "acd". A lone line break replaces nothing, so "secret" stays.
  const Case cases[] = {
      {"replaced", true, "new", "new"},
      {"then appended", true, "ab\bcd", "acd"},
      {"backspace clears", true, "\bx", "x"},
      {"submit keeps", true, "\n", "secret"},
      {"plain field appends", false, "new", "secretnew"},
  };
  UIWidget* field = Widget("field", 0, 200, 40, 0, -200);
  auto* input = field->gameObject()->AddComponent<UIInput>();
  UIWidget* other = Widget("other", 0, 200, 40, 0, 200);
  other->gameObject()->AddComponent<UIInput>();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    input->selectAllTextOnFocus = c.selectAll;
    // Also drops any select-all left from the case before; only the click that gives the focus
    // back can set it again.
    input->SetValue("secret");
    Click(Screen(0, 200));  // away, so the next click gives the focus again
    EXPECT_FALSE(input->isSelected());
    Click(Screen(0, -200));
    ASSERT_TRUE(input->isSelected());
    source->Type(frame(), c.typed);
    engine.Tick(0.02f);
    EXPECT_EQ(input->value(), c.expected);
  }
  // Focus given by code selects all too.
  input->selectAllTextOnFocus = true;
  input->SetValue("secret");
  // The field still has the focus from the last case, and SetSelected(true) does nothing on a
  // selected field, so it has to lose it first.
  input->SetSelected(false);
  input->SetSelected(true);
  source->Type(frame(), "z");
  engine.Tick(0.02f);
  EXPECT_EQ(input->value(), "z");
}

TEST_F(UICameraTest, SlidersFollowThePointerAndTheArrowKeys) {
  UIWidget* track = Widget("track", 0, 200, 20, 0, 100);
  auto* slider = track->gameObject()->AddComponent<UISlider>();
  // The background is the slider's own widget, so presses reach the slider directly and nothing
  // needs forwarding.
  slider->backgroundWidget = track;
  // Five steps mean the values 0, 0.25, 0.5, 0.75 and 1.
  slider->numberOfSteps = 5;
  int changes = 0;
  EventDelegate::Add(slider->onChange, [&] { ++changes; });
  // The track runs from -100 to 100, so x = 50 is (50 + 100) / 200 = 0.75.
  Click(Screen(50, 100));  // three quarters along
  EXPECT_FLOAT_EQ(slider->value(), 0.75f);
  EXPECT_EQ(changes, 1);
  slider->OnKey(KeyCode::LeftArrow);
  EXPECT_FLOAT_EQ(slider->value(), 0.5f);
  // (-95 + 100) / 200 = 0.025, for which the nearest step is 0.
  Click(Screen(-95, 100));  // near the start: snaps to the first step
  EXPECT_FLOAT_EQ(slider->value(), 0.0f);
}

}  // namespace
}  // namespace ostrel::ui
