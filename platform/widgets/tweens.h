#pragma once
// The tween kinds: each animates one property of its object from `from` to
// `to` and has a static Begin that starts it from the current value.

#include "platform/engine/math/color.h"
#include "platform/engine/math/quaternion.h"
#include "platform/engine/math/vector.h"
#include "platform/widgets/ui_tweener.h"

namespace ostrel::ui {

class UIRect;
class UIWidget;
class AnimatedAlpha;

// Alpha of the widget or panel on the object (or below it), or of its
// animated-alpha component.
class TweenAlpha : public UITweener {
 public:
  float from = 1.0f;
  float to = 1.0f;
  float value() const;
  void SetValue(float v);
  void SetStartToCurrentValue() override { from = value(); }
  void SetEndToCurrentValue() override { to = value(); }
  static TweenAlpha* Begin(GameObject* go, float duration, float alpha, float delay = 0.0f);

 protected:
  void OnUpdate(float factor, bool isFinished) override;

 private:
  void Cache() const;
  mutable bool cached_ = false;
  mutable Ref<UIRect> rect_;
  mutable Ref<AnimatedAlpha> animated_;
};

class TweenPosition : public UITweener {
 public:
  Vector3 from;
  Vector3 to;
  bool worldSpace = false;
  Vector3 value() const;
  void SetValue(const Vector3& v);
  void SetStartToCurrentValue() override { from = value(); }
  void SetEndToCurrentValue() override { to = value(); }
  static TweenPosition* Begin(GameObject* go, float duration, const Vector3& pos, bool worldSpace = false);

 protected:
  void OnUpdate(float factor, bool isFinished) override;
};

class TweenScale : public UITweener {
 public:
  Vector3 from = Vector3::one;
  Vector3 to = Vector3::one;
  // Repositions the table above after each step.
  bool updateTable = false;
  Vector3 value() const;
  void SetValue(const Vector3& v);
  void SetStartToCurrentValue() override { from = value(); }
  void SetEndToCurrentValue() override { to = value(); }
  static TweenScale* Begin(GameObject* go, float duration, const Vector3& scale);

 protected:
  void OnUpdate(float factor, bool isFinished) override;
};

// Euler angles in degrees; by default each angle is interpolated on its own
// (so 0 to 360 is a full turn), with quaternionLerp the shortest way.
class TweenRotation : public UITweener {
 public:
  Vector3 from;
  Vector3 to;
  bool quaternionLerp = false;
  Quaternion value() const;
  void SetValue(const Quaternion& q);
  void SetStartToCurrentValue() override;
  void SetEndToCurrentValue() override;
  static TweenRotation* Begin(GameObject* go, float duration, const Quaternion& rot);

 protected:
  void OnUpdate(float factor, bool isFinished) override;
};

// Colour of the widget on the object (or below it).
class TweenColor : public UITweener {
 public:
  Color from = Color::white;
  Color to = Color::white;
  Color value() const;
  void SetValue(const Color& c);
  void SetStartToCurrentValue() override { from = value(); }
  void SetEndToCurrentValue() override { to = value(); }
  static TweenColor* Begin(GameObject* go, float duration, const Color& color);

 protected:
  void OnUpdate(float factor, bool isFinished) override;

 private:
  UIWidget* Target() const;
};

class TweenWidth : public UITweener {
 public:
  int from = 100;
  int to = 100;
  bool updateTable = false;
  int value() const;
  void SetValue(int v);
  void SetStartToCurrentValue() override { from = value(); }
  void SetEndToCurrentValue() override { to = value(); }
  static TweenWidth* Begin(UIWidget* widget, float duration, int width);

 protected:
  void OnUpdate(float factor, bool isFinished) override;
};

class TweenHeight : public UITweener {
 public:
  int from = 100;
  int to = 100;
  bool updateTable = false;
  int value() const;
  void SetValue(int v);
  void SetStartToCurrentValue() override { from = value(); }
  void SetEndToCurrentValue() override { to = value(); }
  static TweenHeight* Begin(UIWidget* widget, float duration, int height);

 protected:
  void OnUpdate(float factor, bool isFinished) override;
};

// World position, rotation and scale from one transform to another. Without
// a `from` the pose at the start of the tween is used.
class TweenTransform : public UITweener {
 public:
  Ref<Transform> from;
  Ref<Transform> to;
  bool parentWhenFinished = false;
  static TweenTransform* Begin(GameObject* go, float duration, Transform* to);
  static TweenTransform* Begin(GameObject* go, float duration, Transform* from, Transform* to);

 protected:
  void OnUpdate(float factor, bool isFinished) override;

 private:
  bool have_start_ = false;
  Vector3 start_pos_;
  Quaternion start_rot_ = Quaternion::identity;
  Vector3 start_scale_ = Vector3::one;
};

}  // namespace ostrel::ui
