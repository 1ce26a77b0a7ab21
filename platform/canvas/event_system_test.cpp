/*
 * Drives the canvas event system from input to result: mouse, touch, wheel and key events are
 * queued for coming frames, the engine is ticked, and the tests check what was clicked, selected,
 * scrolled or tinted. Buttons report through the fixture's clicks list, while the recorder
 * components append to its log through a global pointer that SetUp sets and TearDown clears.
 * Events have to be queued before the frames that consume them are ticked. Positions passed to At
 * are offsets from the screen centre, so they match the anchored positions of rects placed on the
 * root.
 */
#include "platform/canvas/event_system.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "platform/canvas/canvas.h"
#include "platform/canvas/canvas_testing.h"
#include "platform/canvas/graphic.h"
#include "platform/canvas/scroll_rect.h"
#include "platform/canvas/selectable.h"
#include "platform/engine/world/camera.h"
#include "platform/engine/core/game_object.h"
#include "platform/engine/core/transform.h"
#include "platform/engine/core/time.h"
#include "platform/widgets/ui_camera.h"
#include "platform/widgets/ui_tools.h"
#include "platform/widgets/ui_widget.h"

namespace ostrel::canvas {
namespace {

using testing::AddRect;

// Lets components, which hold no pointer to the fixture, reach its log. It is null outside a
// running test, so writers check it first.
std::vector<std::string>* g_log = nullptr;

// Shows which pointer events reach its object. Entries start with the object's name, so several
// recorders can share one log.
class Recorder : public Behaviour, public IPointerDownHandler, public IPointerClickHandler {
 public:
  void OnPointerDown(PointerEventData&) override { Note("down"); }
  void OnPointerClick(PointerEventData&) override { Note("click"); }

 private:
  void Note(const char* what) {
    if (g_log) g_log->push_back(gameObject()->name() + " " + what);
  }
};

class WidgetRecorder : public Behaviour, public ui::IUIEventHandler {
 public:
  // A call with false adds nothing, so a press and its release together leave one entry.
  void OnPress(bool p) override {
    if (p && g_log) g_log->push_back(gameObject()->name() + " press");
  }
};

class EventSystemTest : public ::testing::Test, public testing::CanvasTestBase {
 protected:
  void SetUp() override {
    g_log = &log;
    events = GameObject::Create("EventSystem")->AddComponent<EventSystem>();
    canvas = MakeCanvas();
    root = canvas->GetComponent<RectTransform>();
  }
  // The log dies with the fixture, which happens after this call, so the global has to let go of
  // it here.
  void TearDown() override { g_log = nullptr; }

  // Builds a clickable control: the Image is the raycast target that gets hit and the Button turns
  // the click into an entry in clicks.
  Button* MakeButton(RectTransform* parent, const char* name, Vector2 size, Vector2 pos) {
    RectTransform* rt = AddRect(parent, name, size);
    rt->SetAnchoredPosition(pos);
    rt->gameObject()->AddComponent<Image>();
    auto* b = rt->gameObject()->AddComponent<Button>();
    // The callback outlives this call, so it keeps its own copy of the string instead of the
    // caller's pointer.
    std::string n = name;
    b->onClick.Add([this, n] { clicks.push_back(n); });
    return b;
  }
  Image* Blocker(RectTransform* parent, const char* name) {
    RectTransform* rt = AddRect(parent, name);
    // Anchors on opposite corners of the parent with a zero size delta make the rect exactly as
    // large as the parent.
    rt->SetAnchors(Vector2::zero, Vector2::one);
    rt->SetSizeDelta(Vector2::zero);
    rt->gameObject()->AddComponent<Recorder>();
    return rt->gameObject()->AddComponent<Image>();
  }
  // A mouse drag from a to b over `frames` moves.
  void MouseDrag(Vector2 a, Vector2 b, int frames, float dt = 0.02f, bool release = true) {
    // The press falls on frame f, the moves on f + 1 to f + frames, and the release one frame
    // after the last move. With 6 moves that is f, f + 1 to f + 6, and f + 7.
    const int f = nextFrame();
    input->AtFrame(f, InputEvent::MouseMoveTo(a));
    input->AtFrame(f, InputEvent::MouseDown(0, a));
    for (int i = 1; i <= frames; ++i)
      input->AtFrame(f + i, InputEvent::MouseMoveTo(Vector2::Lerp(a, b, static_cast<float>(i) / frames)));
    if (release) input->AtFrame(f + frames + 1, InputEvent::MouseUp(0, b));
    // Counts the press frame, the moves and, if asked for, the release: 6 moves take 8 ticks, or 7
    // when the button stays down.
    engine.TickFrames(frames + (release ? 2 : 1), dt);
  }

  // A 200 x 200 view at the centre that scrolls top-aligned content of
  // `height` vertically only.
  std::pair<ScrollRect*, RectTransform*> VerticalScroll(float height) {
    RectTransform* view = AddRect(root, "view", {200, 200});
    view->gameObject()->AddComponent<Image>();
    auto* scroll = view->gameObject()->AddComponent<ScrollRect>();
    RectTransform* content = AddRect(view, "content", {200, height});
    // With pivot and anchors on the top edge, an anchored y of 0 means the tops line up. Scrolling
    // down the list raises y, up to height - 200 at the bottom edge.
    content->SetPivot({0.5f, 1});
    content->SetAnchors({0.5f, 1}, {0.5f, 1});
    scroll->content = content;
    scroll->horizontal = false;
    return {scroll, content};
  }

  // Filled by the recorder components, whereas clicks is filled by the onClick callbacks of
  // buttons.
  std::vector<std::string> log;
  std::vector<std::string> clicks;
  EventSystem* events = nullptr;
  Canvas* canvas = nullptr;
  RectTransform* root = nullptr;
};

TEST_F(EventSystemTest, ClickAndNoClickAfterADragTheScrollRectTook) {
  MakeButton(root, "ok", {100, 40}, {-300, 0});
  Click(At(-300, 0));
  EXPECT_EQ(clicks, std::vector<std::string>{"ok"});

  auto [scroll, content] = VerticalScroll(600);
  Button* row = MakeButton(content, "row", {200, 40}, {0, -20});
  // Measured from the content's top, the row's centre sits 20 below the view's upper edge at 100,
  // hence at y 80, where the click and the drag start.
  row->GetComponent<RectTransform>()->SetAnchors({0.5f, 1}, {0.5f, 1});
  clicks.clear();
  Click(At(0, 80));
  EXPECT_EQ(clicks, std::vector<std::string>{"row"});
  clicks.clear();
  // The press lands on the row, but 60 units of travel turn it into a scroll, so the release must
  // not count as a click on the row.
  MouseDrag(At(0, 80), At(0, 140), 6);
  EXPECT_TRUE(clicks.empty());
  EXPECT_GT(content->anchoredPosition().y, 10.0f);
}

TEST_F(EventSystemTest, InertiaDecaysAtTheDecelerationRate) {
  auto [scroll, content] = VerticalScroll(4000);
  // Without edges nothing but the deceleration slows the content, so the velocity can be compared
  // with the plain decay formula.
  scroll->movementType = ScrollRect::MovementType::Unrestricted;
  MouseDrag(At(0, -80), At(0, 80), 8);
  const float v0 = scroll->velocity().y;
  ASSERT_GT(v0, 100.0f);
  engine.TickFrames(10, 0.05f);
  // Ten ticks of 0.05 s make half a second, and the rate is the share of velocity left after one
  // second: 0.135 to the power 0.5 leaves about 0.367 of v0.
  EXPECT_NEAR(scroll->velocity().y, v0 * std::pow(0.135f, 0.5f), v0 * 1e-3f);
  const float y = content->anchoredPosition().y;
  engine.TickFrames(200, 0.05f);
  // Exact equality is intended. Decay by a factor never arrives at zero, so a tiny remaining
  // velocity has to be cut off to pass.
  EXPECT_EQ(scroll->velocity().y, 0.0f);
  EXPECT_GT(content->anchoredPosition().y, y);  // it coasted on
}

TEST_F(EventSystemTest, ElasticContentReturnsAndClampedContentNeverPassesTheEdge) {
  auto [scroll, content] = VerticalScroll(600);
  // With inertia off, the movement after the release comes from the elastic pull alone.
  scroll->inertia = false;
  // Pulled down past the top edge: the rubber band gives less than the pointer moved.
  MouseDrag(At(0, 50), At(0, -50), 5, 0.02f, false);
  // The button is still held here, so this is the stretched position: the pointer went down 100,
  // and the content must have followed by more than 10 but less than 100.
  const float pulled = content->anchoredPosition().y;
  EXPECT_LT(pulled, -10.0f);
  EXPECT_GT(pulled, -100.0f);
  input->AtFrame(nextFrame(), InputEvent::MouseUp(0, At(0, -50)));
  Frame(0.02f);
  engine.TickFrames(5, 0.02f);  // one elasticity time after the release
  // Both values are negative, so greater means nearer the edge: from a pull of -40 the content
  // must be above -20 by now.
  EXPECT_GT(content->anchoredPosition().y, pulled * 0.5f);
  engine.TickFrames(50, 0.02f);
  EXPECT_NEAR(content->anchoredPosition().y, 0.0f, 0.5f);

  scroll->movementType = ScrollRect::MovementType::Clamped;
  const int f = nextFrame();
  input->AtFrame(f, InputEvent::MouseMoveTo(At(0, 50)));
  input->AtFrame(f, InputEvent::MouseDown(0, At(0, 50)));
  for (int i = 1; i <= 10; ++i) {
    // Goes down 30 a frame, from 50 to -250. Unclamped, that would drag the content to about -300.
    input->AtFrame(f + i, InputEvent::MouseMoveTo(At(0, 50 - 30.0f * i)));
  }
  input->AtFrame(f + 11, InputEvent::MouseUp(0, At(0, -250)));
  // Checks after each single frame, through the drag and the time after the release, so that even
  // a brief overshoot fails.
  for (int i = 0; i < 30; ++i) {
    Frame(0.02f);
    EXPECT_GE(content->anchoredPosition().y, -1e-3f) << i;
  }
  // Dragging up clamps at the bottom edge (600 - 200).
  MouseDrag(At(0, -90), At(0, 90), 10);
  // One drag covers 180 units, so two reach at most 360. It takes the third to run into the limit
  // of 400.
  MouseDrag(At(0, -90), At(0, 90), 10);
  MouseDrag(At(0, -90), At(0, 90), 10);
  EXPECT_NEAR(content->anchoredPosition().y, 400.0f, 1e-3f);
  EXPECT_NEAR(scroll->verticalNormalizedPosition(), 0.0f, 1e-4f);
}

TEST_F(EventSystemTest, TheWheelScrollsAndNormalisedPositionsMoveTheContent) {
  auto [scroll, content] = VerticalScroll(600);
  scroll->movementType = ScrollRect::MovementType::Clamped;
  scroll->scrollSensitivity = 30;
  std::vector<Vector2> changes;
  scroll->onValueChanged.Add([&changes](Vector2 v) { changes.push_back(v); });
  EXPECT_NEAR(scroll->verticalNormalizedPosition(), 1.0f, 1e-5f);  // at the top
  const int f = nextFrame();
  // The pointer is moved over the view one frame before the wheel turns, so the scroll has a
  // target under it.
  input->AtFrame(f, InputEvent::MouseMoveTo(At(0, 0)));
  input->AtFrame(f + 1, InputEvent::Wheel(Vector2(0, -2)));  // toward the user: further down the list
  engine.TickFrames(3, 0.02f);
  // Two notches at a sensitivity of 30 move the content 60 units.
  EXPECT_NEAR(content->anchoredPosition().y, 60.0f, 1e-3f);
  ASSERT_FALSE(changes.empty());
  // The normalised position runs from 1 at the top to 0 at the bottom over the 400 units of
  // travel, so 60 units down gives 0.85.
  EXPECT_NEAR(changes.back().y, 1.0f - 60.0f / 400.0f, 1e-4f);
  input->AtFrame(nextFrame(), InputEvent::Wheel(Vector2(0, 10)));  // clamped at the top
  engine.TickFrames(2, 0.02f);
  EXPECT_NEAR(content->anchoredPosition().y, 0.0f, 1e-3f);
  scroll->SetVerticalNormalizedPosition(0.25f);
  // A quarter up from the bottom is (1 - 0.25) * 400 = 300 units down from the top.
  EXPECT_NEAR(content->anchoredPosition().y, 300.0f, 1e-3f);
  scroll->SetVelocity({0, 500});
  scroll->StopMovement();
  EXPECT_EQ(scroll->velocity(), Vector2::zero);
}

TEST_F(EventSystemTest, PressSelectsEmptySpaceClearsAndSubmitGoesToTheSelection) {
  Button* a = MakeButton(root, "a", {100, 40}, {-200, 0});
  Button* b = MakeButton(root, "b", {100, 40}, {200, 0});
  Click(At(-200, 0));
  EXPECT_EQ(events->currentSelectedGameObject(), a->gameObject());
  EXPECT_EQ(a->currentSelectionState(), Selectable::SelectionState::Selected);
  // No control lies at this point, and pressing there drops the selection.
  Click(At(0, 300));
  EXPECT_EQ(events->currentSelectedGameObject(), nullptr);
  events->SetSelectedGameObject(b->gameObject());
  clicks.clear();
  PressKey(KeyCode::Return);
  EXPECT_EQ(clicks, std::vector<std::string>{"b"});
  // The submit goes to the object passed in, although b was the one selected just before.
  EXPECT_TRUE(events->SendSubmit(a->gameObject()));
  EXPECT_EQ(clicks, (std::vector<std::string>{"b", "a"}));
  // Arrow keys move the selection to the nearest control that way, unless switched off.
  PressKey(KeyCode::LeftArrow);
  EXPECT_EQ(events->currentSelectedGameObject(), a->gameObject());
  // b lies to the right of a, so with navigation on the next key would move the selection there.
  events->sendNavigationEvents = false;
  PressKey(KeyCode::RightArrow);
  EXPECT_EQ(events->currentSelectedGameObject(), a->gameObject());
}

TEST_F(EventSystemTest, BlockersGroupsAndMasks) {
  // One row per reason why a click at the centre may or may not reach the target. The clicks
  // member lists the names expected afterwards.
  struct Case {
    const char* what;
    bool blocker, blockerPassesRays, inertGroup, masked;
    std::vector<std::string> clicks;
  };
  const Case cases[] = {
      {"plain", false, false, false, false, {"target"}},
      {"full-screen blocker", true, false, false, false, {}},
      {"blocker in a group that lets rays through", true, true, false, false, {"target"}},
      {"non-interactable group", false, false, true, false, {}},
      {"outside its mask", false, false, false, true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RectTransform* panel = AddRect(root, "panel", {400, 400});
    Button* target = MakeButton(panel, "target", {100, 100}, {0, 0});
    if (c.inertGroup) panel->gameObject()->AddComponent<CanvasGroup>()->interactable = false;
    if (c.masked) {
      // The panel moves 300 to the left and the target 300 to the right of it, which puts the
      // target back at the centre but outside the 40 x 40 mask. A missed click is then due to the
      // mask and not to the position.
      panel->SetSizeDelta({40, 40});
      panel->SetAnchoredPosition({-300, 0});
      target->GetComponent<RectTransform>()->SetAnchoredPosition({300, 0});
      // The Mask takes its area from the rect, so the panel's own image need not be hit and cannot
      // swallow the click itself.
      panel->gameObject()->AddComponent<Image>()->raycastTarget = false;
      panel->gameObject()->AddComponent<Mask>();
    }
    Canvas* over = nullptr;
    if (c.blocker) {
      // Sort order 10 puts this canvas above the fixture's, so the blocker comes before the
      // target.
      over = MakeCanvas("over", 10);
      Image* blocker = Blocker(over->GetComponent<RectTransform>(), "blocker");
      if (c.blockerPassesRays) blocker->gameObject()->AddComponent<CanvasGroup>()->blocksRaycasts = false;
    }
    clicks.clear();
    log.clear();
    Click(At(0, 0));
    EXPECT_EQ(clicks, c.clicks);
    if (c.blocker && !c.blockerPassesRays) {
      // The blocker must receive the events itself, press first, and not merely hide the target.
      EXPECT_EQ(log, (std::vector<std::string>{"blocker down", "blocker click"}));
    }
    if (c.inertGroup) {
      EXPECT_EQ(target->currentSelectionState(), Selectable::SelectionState::Disabled);
    }
    // The cases share one root, so leftovers from this one would change what the next click hits.
    Object::DestroyImmediate(panel->gameObject());
    if (over) Object::DestroyImmediate(over->gameObject());
  }
}

TEST_F(EventSystemTest, RaycastsListTheTopCanvasFirstAndTheTopmostTargetFirst) {
  // Later siblings lie on top, so the button made after this blocker is expected first in the
  // results.
  Blocker(root, "back");
  MakeButton(root, "front", {100, 100}, {0, 0});
  auto names = [](const std::vector<RaycastResult>& hits) {
    std::vector<std::string> out;
    for (const RaycastResult& h : hits) out.push_back(h.gameObject->name());
    return out;
  };
  Frame();
  EXPECT_EQ(names(EventSystem::RaycastAll(At(0, 0))), (std::vector<std::string>{"front", "back"}));
  EXPECT_EQ(EventSystem::Raycast(At(0, 0)).gameObject->name(), "front");
  // The front button spans -50 to 50, so at 300 just the full-size blocker remains.
  EXPECT_EQ(EventSystem::Raycast(At(300, 0)).gameObject->name(), "back");
  Canvas* over = MakeCanvas("over", 10);
  RectTransform* strip = AddRect(over->GetComponent<RectTransform>(), "strip", {50, 50});
  strip->SetAnchoredPosition({300, 0});
  strip->gameObject()->AddComponent<Image>();
  Frame();
  EXPECT_EQ(names(EventSystem::RaycastAll(At(300, 0))), (std::vector<std::string>{"strip", "back"}));
  EXPECT_EQ(EventSystem::Raycast(At(300, 0)).gameObject->name(), "strip");
  EXPECT_EQ(EventSystem::Raycast(At(0, 0)).gameObject->name(), "front");  // the top canvas has nothing there
  // The strip on the other canvas survives, but it covers x 275 to 325, which leaves nothing at
  // the centre.
  Object::DestroyImmediate(root->gameObject());
  EXPECT_FALSE(EventSystem::Raycast(At(0, 0)).isValid());
  EXPECT_TRUE(EventSystem::RaycastAll(At(0, 0)).empty());
}

TEST_F(EventSystemTest, TheWidgetTreeBelowACanvasTargetGetsNoPress) {
  GameObject::Create("ui camera")->AddComponent<ui::UICamera>();
  GameObject* widget = GameObject::Create("widget");
  // At 400 wide the widget reaches 200 to each side and the button just 50, so a click at 0 hits
  // both and one at 150 hits the widget alone.
  widget->AddComponent<ui::UIWidget>()->SetDimensions(400, 400);
  ui::UITools::AddWidgetCollider(widget);
  widget->AddComponent<WidgetRecorder>();
  MakeButton(root, "over", {100, 100}, {0, 0});
  Frame();
  Click(At(0, 0));
  EXPECT_EQ(clicks, std::vector<std::string>{"over"});
  // The widget is under the pointer too, yet the canvas button on top must keep the press from it.
  EXPECT_EQ(log, std::vector<std::string>{});
  Click(At(150, 0));  // the widget, away from the canvas button
  EXPECT_EQ(log, std::vector<std::string>{"widget press"});
}

TEST_F(EventSystemTest, TouchesAndTheNamedAxes) {
  Button* a = MakeButton(root, "a", {100, 40}, {-200, 0});
  MakeButton(root, "b", {100, 40}, {200, 0});
  const int f = nextFrame();
  // The finger goes down on f and up on f + 1, so three ticks cover the whole tap.
  input->Tap(f, f + 1, 0, At(-200, 0));
  engine.TickFrames(3, 0.02f);
  EXPECT_EQ(clicks, std::vector<std::string>{"a"});
  EXPECT_EQ(events->currentSelectedGameObject(), a->gameObject());
  // A finger drag past the threshold is no click.
  input->Drag(nextFrame(), 6, 1, At(-200, 0), At(-200, 60));
  engine.TickFrames(8, 0.02f);
  // clicks is not cleared after the tap, so the single entry is still the tap's and the drag added
  // none.
  EXPECT_EQ(clicks, std::vector<std::string>{"a"});
  // "d" is on the horizontal axis: one move per push.
  const int g = nextFrame();
  input->AtFrame(g, InputEvent::KeyDownEvent(KeyCode::D));
  // The key stays down for three frames, during which the selection goes from a to b.
  input->AtFrame(g + 3, InputEvent::KeyUpEvent(KeyCode::D));
  engine.TickFrames(5, 0.02f);
  EXPECT_EQ(events->currentSelectedGameObject()->name(), "b");
}

TEST_F(EventSystemTest, WorldCanvasesAreHitThroughTheirCamera) {
  GameObject* camGo = GameObject::Create("camera");
  Camera* cam = camGo->AddComponent<Camera>();
  camGo->transform()->SetPosition(Vector3(0, 0, -10));
  GameObject* worldGo = GameObject::Create("world");
  RectTransform* worldRect = RectTransform::Of(worldGo);
  Canvas* world = worldGo->AddComponent<Canvas>();
  world->SetRenderMode(RenderMode::WorldSpace);
  world->SetWorldCamera(cam);
  worldRect->SetSizeDelta({400, 400});
  worldRect->SetAnchoredPosition({0, 0});  // a world canvas keeps the place it is given
  // Turns canvas units into world units: the 400 wide canvas becomes 4 wide and the button 1, ten
  // units in front of the camera.
  worldGo->transform()->SetLocalScale(Vector3(0.01f, 0.01f, 0.01f));
  MakeButton(worldRect, "panel", {100, 100}, {0, 0});
  Click(At(0, 0));
  EXPECT_EQ(clicks, std::vector<std::string>{"panel"});
  Click(At(400, 300));
  EXPECT_EQ(clicks, std::vector<std::string>{"panel"});
  const RaycastResult hit = EventSystem::Raycast(At(0, 0));
  EXPECT_EQ(hit.camera.get(), cam);
  // The canvas lies in the plane z = 0, so the hit point must lie there as well.
  EXPECT_NEAR(hit.worldPosition.z, 0.0f, 1e-4f);

  // A camera canvas covers its camera's viewport: here the right half of the screen.
  GameObject* sideGo = GameObject::Create("side camera");
  Camera* side = sideGo->AddComponent<Camera>();
  side->SetRect(Rect(0.5f, 0, 0.5f, 1));
  Canvas* camCanvas = MakeCanvas("camera canvas", 20);
  camCanvas->SetRenderMode(RenderMode::ScreenSpaceCamera);
  camCanvas->SetWorldCamera(side);
  EXPECT_EQ(camCanvas->GetComponent<RectTransform>()->rect().size(), Vector2(960, 1080));
  MakeButton(camCanvas->GetComponent<RectTransform>(), "right", {100, 100}, {0, 0});
  clicks.clear();
  // Raw screen coordinates: the right half of a 1920 wide screen starts at 960 and is 960 wide, so
  // its centre is 960 + 480 = 1440.
  Click({1440, 540});
  EXPECT_EQ(clicks, std::vector<std::string>{"right"});
}

TEST_F(EventSystemTest, TransitionsFollowTheState) {
  Button* b = MakeButton(root, "b", {100, 40}, {0, 0});
  auto* img = b->GetComponent<Image>();
  b->colors.pressedColor = Color(0.5f, 0.5f, 0.5f, 1);
  b->colors.disabledColor = Color(0.1f, 0.1f, 0.1f, 0.5f);
  b->SetInteractable(false);
  EXPECT_EQ(img->tint(), b->colors.disabledColor);
  b->SetInteractable(true);
  EXPECT_EQ(img->tint(), b->colors.normalColor);
  const int f = nextFrame();
  input->AtFrame(f, InputEvent::MouseMoveTo(At(0, 0)));
  input->AtFrame(f, InputEvent::MouseDown(0, At(0, 0)));
  engine.TickFrames(1, 0.02f);
  EXPECT_EQ(img->tint(), b->colors.pressedColor);
  input->AtFrame(nextFrame(), InputEvent::MouseUp(0, At(0, 0)));
  engine.TickFrames(1, 0.02f);
  // The press also selected the button, so after the release it shows the selected colour even
  // though the pointer is still over it.
  EXPECT_EQ(img->tint(), b->colors.selectedColor);
  // Sprite swap shows the state's sprite, and the own sprite again in the normal state.
  auto tex = std::make_shared<Texture2D>(4, 4);
  auto own = Sprite::Create(tex, Rect(0, 0, 4, 4));
  auto off = Sprite::Create(tex, Rect(0, 0, 2, 2));
  img->SetSprite(own);
  b->transition = Selectable::Transition::SpriteSwap;
  b->spriteState.disabledSprite = off;
  b->SetInteractable(false);
  EXPECT_EQ(img->overrideSprite(), off);
  // Dropping the selection and moving the pointer off the button leaves neither the selected nor
  // the highlighted state, so enabling it leads back to normal.
  events->SetSelectedGameObject(nullptr);
  input->AtFrame(nextFrame(), InputEvent::MouseMoveTo(At(600, 0)));
  engine.TickFrames(1, 0.02f);
  b->SetInteractable(true);
  // overrideSprite falls back to the image's own sprite when no override is set.
  EXPECT_EQ(img->overrideSprite(), own);
}

}  // namespace
}  // namespace ostrel::canvas
