#pragma once
// A scroll view moves the content of the clipping panel on its object: the
// object's position moves one way and the panel's clip offset the other, so
// the clipped window stays put on screen while the content slides under it.
// Drags add momentum, which decays with the toolkit's spring damping after
// release; content dragged past the edges is pulled back instantly or with a
// panel spring.

#include <functional>
#include <vector>

#include "platform/engine/math/bounds.h"
#include "platform/engine/core/component.h"
#include "platform/engine/math/vector.h"
#include "platform/widgets/ui_math.h"

namespace ostrel::ui {

class UIPanel;
class UIProgressBar;

class UIScrollView : public Behaviour {
 public:
  enum class Movement { Horizontal = 0, Vertical = 1, Unrestricted = 2, Custom = 3 };
  enum class DragEffect { None = 0, Momentum = 1, MomentumAndSpring = 2 };
  enum class ShowCondition { Always = 0, OnlyIfNeeded = 1, WhenDragging = 2 };

  static std::vector<UIScrollView*> list();
  // The scroll view at or above t.
  static UIScrollView* FindAbove(const Transform* t);

  Movement movement = Movement::Horizontal;
  DragEffect dragEffect = DragEffect::MomentumAndSpring;
  bool restrictWithinPanel = true;
  // Ignores drags while the content fits inside the panel.
  bool disableDragIfFits = false;
  // Content dragged past an edge moves half as far (a rubber band).
  bool iOSDragEmulation = true;
  float scrollWheelFactor = 0.25f;
  // Scales how much of a drag's speed is kept as momentum (35 keeps all).
  float momentumAmount = 35.0f;
  // Strength of the spring damping that slows momentum down.
  float dampenStrength = 9.0f;
  Ref<UIProgressBar> horizontalScrollBar;
  Ref<UIProgressBar> verticalScrollBar;
  ShowCondition showScrollBars = ShowCondition::OnlyIfNeeded;
  Vector2 customMovement = Vector2(1.0f, 0.0f);
  // Where ResetPosition puts the content.
  Pivot contentPivot = Pivot::TopLeft;

  std::function<void()> onDragStarted;
  std::function<void()> onDragFinished;
  std::function<void()> onMomentumMove;
  std::function<void()> onStoppedMoving;

  UIPanel* panel() const;
  // Velocity of the content in its parent's units per 1/60 s.
  Vector3 currentMomentum() const { return momentum_; }
  void SetCurrentMomentum(const Vector3& m) { momentum_ = m; }
  bool isDragging() const { return pressed_ && drag_started_; }

  // The content's widgets relative to this object.
  Bounds bounds() const;
  // Bounds are measured on every use; kept for callers that announce changes.
  void InvalidateBounds() {}

  bool canMoveHorizontally() const;
  bool canMoveVertically() const;
  // The content is larger than the view on that axis.
  bool shouldMoveHorizontally() const;
  bool shouldMoveVertically() const;

  // Pulls content that lies past the edges back; true when it had to.
  bool RestrictWithinBounds(bool instant);
  bool RestrictWithinBounds(bool instant, bool horizontal, bool vertical);
  void DisableSpring();
  // Sets the scroll bars from the content's position (without moving it).
  void UpdateScrollbars(bool recalculateBounds = true);
  // Places the content: x 0 shows its left end, 1 its right end; y 0 its
  // top, 1 its bottom.
  void SetDragAmount(float x, float y, bool updateScrollbars);
  // Back to the contentPivot's end of the content, momentum dropped.
  void ResetPosition();
  // Follows the scroll bars after the user moved them.
  void OnScrollBar();

  // Moves the content by a vector in its parent's space.
  void MoveRelative(const Vector3& relative);
  // Moves the content by a world-space vector.
  void MoveAbsolute(const Vector3& absolute);

  // Event entry points (a drag-scroll component on a child forwards here).
  void Press(bool pressed);
  // Pointer movement in screen pixels (UI world units).
  void Drag(const Vector2& screenDelta);
  void Scroll(float delta);

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void Start() override;
  void LateUpdate() override;

 private:
  Vector3 ConstrainMovement(Vector3 v) const;
  Vector3 ToParent(const Vector3& world) const;
  bool AllowsDrag() const;

  Ref<UIPanel> panel_;
  Vector3 momentum_ = Vector3::zero;
  bool pressed_ = false;
  bool drag_started_ = false;
  bool moving_ = false;
  bool ignore_callbacks_ = false;
  int scrollbar_ids_[2] = {0, 0};
};

}  // namespace ostrel::ui
