#pragma once
// Small helpers the front end's screens are built with: plain sprites of the
// interface art, labels, buttons with a collider and a click handler, and
// the tweens the screens play. Positions are local, in design units.

#include <functional>
#include <string>

#include "platform/engine/core/game_object.h"
#include "platform/engine/math/color.h"
#include "platform/engine/math/vector.h"

namespace ostrel::ui {
class TweenAlpha;
class TweenPosition;
class TweenScale;
class UIButton;
class UILabel;
class UIPanel;
class UISprite;
}  // namespace ostrel::ui

namespace MOSK::VARN::Build {

// The front end's palette.
inline const ostrel::Color kInk(0.95f, 0.90f, 0.78f, 1.0f);
inline const ostrel::Color kDarkInk(0.16f, 0.11f, 0.07f, 1.0f);
inline const ostrel::Color kPanel(0.20f, 0.15f, 0.11f, 1.0f);
inline const ostrel::Color kButton(0.62f, 0.45f, 0.22f, 1.0f);
inline const ostrel::Color kFrame(0.85f, 0.70f, 0.38f, 1.0f);
inline constexpr float kTweenTime = 0.3f;

ostrel::GameObject* Object(ostrel::GameObject* parent, const std::string& name, ostrel::Vector3 position = {},
                           bool active = true);
ostrel::ui::UISprite* Sprite(ostrel::GameObject* parent, const std::string& name, const std::string& art, int width,
                             int height, int depth, ostrel::Color color, ostrel::Vector3 position = {});
ostrel::ui::UILabel* Label(ostrel::GameObject* parent, const std::string& name, const std::string& text, int fontSize,
                           int width, int height, int depth, ostrel::Color color, ostrel::Vector3 position = {});
// A button face of the art with a caption and a collider; the handler runs on click.
ostrel::ui::UIButton* Button(ostrel::GameObject* parent, const std::string& name, const std::string& caption,
                             int width, int height, int depth, ostrel::Vector3 position, std::function<void()> onClick);
ostrel::ui::UIPanel* Panel(ostrel::GameObject* go, int depth);
ostrel::ui::TweenAlpha* AlphaTween(ostrel::GameObject* go, float from, float to, float duration = kTweenTime);
ostrel::ui::TweenScale* ScaleTween(ostrel::GameObject* go, ostrel::Vector3 from, ostrel::Vector3 to,
                                   float duration = kTweenTime);
ostrel::ui::TweenPosition* PositionTween(ostrel::GameObject* go, ostrel::Vector3 from, ostrel::Vector3 to,
                                         float duration = kTweenTime);

}  // namespace MOSK::VARN::Build
