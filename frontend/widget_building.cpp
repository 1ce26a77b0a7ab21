/*
 * Builds interface objects in code: the helpers attach a child or component to a GameObject, set
 * it up and return it for the caller to refine. Button is layered on Sprite and Label, so face,
 * collider and click handler share one object and the caption hangs below it. The tween helpers
 * leave their tween disabled but already sampled at its start, so the object takes the from value
 * at once and moves only when a caller plays it.
 */
#include "frontend/widget_building.h"

#include "platform/engine/core/transform.h"
#include "platform/widgets/event_delegate.h"
#include "platform/widgets/tweens.h"
#include "platform/widgets/ui_button.h"
#include "platform/widgets/ui_label.h"
#include "platform/widgets/ui_panel.h"
#include "platform/widgets/ui_sprite.h"
#include "platform/widgets/ui_tools.h"

namespace MOSK::VARN::Build {

using namespace ostrel;
using namespace ostrel::ui;

GameObject* Object(GameObject* parent, const std::string& name, Vector3 position, bool active) {
  GameObject* go = UITools::AddChild(parent, name);
  go->transform()->SetLocalPosition(position);
  if (!active) go->SetActive(false);
  return go;
}

UISprite* Sprite(GameObject* parent, const std::string& name, const std::string& art, int width, int height,
                 int depth, Color color, Vector3 position) {
  UISprite* s = UITools::AddWidget<UISprite>(parent, depth, name);
  s->SetSpriteName(art);
  // These four arts are drawn sliced, so their borders keep their thickness when the sprite is
  // stretched. Other art, such as "White", keeps the sprite's initial type.
  if (art == "Panel" || art == "Frame" || art == "Button" || art == "ButtonPressed")
    s->SetType(UIBasicSprite::Type::Sliced);
  s->SetDimensions(width, height);
  s->SetColor(color);
  s->transform()->SetLocalPosition(position);
  return s;
}

UILabel* Label(GameObject* parent, const std::string& name, const std::string& text, int fontSize, int width,
               int height, int depth, Color color, Vector3 position) {
  UILabel* l = UITools::AddWidget<UILabel>(parent, depth, name);
  l->SetFontName("DejaVuSans");
  l->SetFontSize(fontSize);
  l->SetOverflowMethod(UILabel::Overflow::ShrinkContent);
  l->SetAlignment(UILabel::Alignment::Center);
  l->SetDimensions(width, height);
  l->SetColor(color);
  l->SetText(text);
  l->transform()->SetLocalPosition(position);
  return l;
}

UIButton* Button(GameObject* parent, const std::string& name, const std::string& caption, int width, int height,
                 int depth, Vector3 position, std::function<void()> onClick) {
  UISprite* face = Sprite(parent, name, "Button", width, height, depth, kButton, position);
  GameObject* go = face->gameObject();
  // An empty caption makes no label, which lets a caller add its own. A 200 by 52 button gets a
  // size 24 caption in a 184 by 44 box; below a height of 48 the font drops to 18.
  if (!caption.empty()) Label(go, "Label", caption, height >= 48 ? 24 : 18, width - 16, height - 8, depth + 1, kInk);
  UITools::AddWidgetCollider(go);
  auto* button = go->AddComponent<UIButton>();
  button->hover = Color(0.78f, 0.60f, 0.32f, 1.0f);
  button->pressed = Color(0.48f, 0.34f, 0.16f, 1.0f);
  button->disabledColor = Color(0.38f, 0.34f, 0.30f, 1.0f);
  // An empty handler is not registered, since calling an empty std::function throws.
  if (onClick) EventDelegate::Add(button->onClick, std::move(onClick));
  return button;
}

UIPanel* Panel(GameObject* go, int depth) {
  auto* panel = go->GetComponent<UIPanel>();
  // A panel already on the object is reused, so a second call only changes its depth.
  if (panel == nullptr) panel = go->AddComponent<UIPanel>();
  panel->SetDepth(depth);
  return panel;
}

TweenAlpha* AlphaTween(GameObject* go, float from, float to, float duration) {
  auto* t = go->AddComponent<TweenAlpha>();
  t->from = from;
  t->to = to;
  t->duration = duration;
  t->ignoreTimeScale = false;
  t->SetEnabled(false);
  // Applies the from value now, as the disabled tween would not do it by itself.
  t->Sample(0.0f, false);
  return t;
}

TweenScale* ScaleTween(GameObject* go, Vector3 from, Vector3 to, float duration) {
  auto* t = go->AddComponent<TweenScale>();
  t->from = from;
  t->to = to;
  t->duration = duration;
  t->ignoreTimeScale = false;
  t->SetEnabled(false);
  t->Sample(0.0f, false);
  return t;
}

TweenPosition* PositionTween(GameObject* go, Vector3 from, Vector3 to, float duration) {
  auto* t = go->AddComponent<TweenPosition>();
  t->from = from;
  t->to = to;
  t->duration = duration;
  t->ignoreTimeScale = false;
  t->SetEnabled(false);
  t->Sample(0.0f, false);
  return t;
}

}  // namespace MOSK::VARN::Build
