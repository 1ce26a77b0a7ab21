/*
 * Resets the static screen, input and UI camera state around a test and drives the engine through
 * scripted input. The constructor clears that shared state before it installs the scripted source,
 * because a later reset of the input would work against the source just set; the destructor clears
 * it again for the next test. Input helpers schedule events for coming frames and then tick the
 * engine past them, so callers can check results straight away.
 */
#include "platform/canvas/canvas_testing.h"

#include "platform/engine/core/game_object.h"
#include "platform/engine/world/screen.h"
#include "platform/engine/core/time.h"
#include "platform/engine/core/transform.h"
#include "platform/widgets/ui_camera.h"

namespace ostrel::canvas::testing {

RectTransform* AddRect(GameObject* parent, const std::string& name, Vector2 size) {
  GameObject* go = GameObject::Create(name);
  if (parent != nullptr) go->transform()->SetParent(parent->transform(), false);
  RectTransform* rt = RectTransform::Of(go);
  rt->SetSizeDelta(size);
  return rt;
}

RectTransform* AddRect(RectTransform* parent, const std::string& name, Vector2 size) {
  return AddRect(parent ? parent->gameObject() : nullptr, name, size);
}

// Reads just the bottom-left and top-right corners, so the result describes a rect that is not
// rotated.
Rect WorldRect(const RectTransform& rect) {
  const auto c = rect.GetWorldCorners();
  return Rect::MinMaxRect(c[0].x, c[0].y, c[2].x, c[2].y);
}

CanvasTestBase::CanvasTestBase() {
  Screen::ResetForTests();
  Input::ResetForTests();
  ui::UICamera::ResetState();
  input = std::make_shared<ScriptedInputSource>();
  Input::SetSource(input);
  SetScreen(1920, 1080);
}

CanvasTestBase::~CanvasTestBase() {
  Input::ResetForTests();
  ui::UICamera::ResetState();
  Screen::ResetForTests();
}

void CanvasTestBase::SetScreen(int width, int height) { Screen::BackendSetWindowSize(width, height); }

Canvas* CanvasTestBase::MakeCanvas(const std::string& name, int sortingOrder) {
  GameObject* go = GameObject::Create(name);
  RectTransform::Of(go);
  Canvas* c = go->AddComponent<Canvas>();
  c->SetSortingOrder(sortingOrder);
  return c;
}

int CanvasTestBase::nextFrame() const { return Time::frameCount() + 1; }

void CanvasTestBase::Click(Vector2 at) {
  // The three ticks cover frames f to f + 2, one more than the last scheduled frame.
  const int f = nextFrame();
  input->AtFrame(f, InputEvent::MouseMoveTo(at));
  input->Click(f, f + 1, 0, at);
  engine.TickFrames(3, 0.02f);
}

void CanvasTestBase::PressKey(KeyCode key) {
  const int f = nextFrame();
  input->KeyPress(f, f + 1, key);
  engine.TickFrames(2, 0.02f);
}

}  // namespace ostrel::canvas::testing
