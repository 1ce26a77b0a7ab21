#pragma once
// Frame routines that carry a value from its current state to a target over
// a time through an easing function, a random shake, waits, and periodic
// values (sawtooth and sine) read from the engine clock.
//
// Routines start nothing until the caller starts them; the start value is
// read on their first step. Each step advances by the frame's delta time and
// never past the duration; the target itself is applied last, then the
// callback runs.

#include <any>
#include <functional>
#include <vector>

#include "foundation/ease.h"
#include "platform/canvas/layout.h"
#include "platform/canvas/rect_transform.h"
#include "platform/engine/core/component.h"
#include "platform/engine/core/object.h"
#include "platform/engine/math/quaternion.h"
#include "platform/engine/core/routine.h"
#include "platform/engine/core/transform.h"
#include "platform/engine/math/vector.h"

namespace KelvaneNet::Utils {

// The eased fraction for a time fraction from 0 to 1.
using Easer = std::function<float(float)>;

class Easing {
 public:
  using Action = std::function<void()>;
  using ParametersAction = std::function<void(const std::vector<std::any>& parameters)>;

  static float Linear(float t) { return t; }

  // --- Tweens ----------------------------------------------------------------
  static ostrel::Routine EaseFromTo(float from, float to, float duration, Easer easer,
                                    std::function<void(float)> easeMethod, Action actionAfterEasing = {});
  static ostrel::Routine EaseFromTo(ostrel::Vector2 from, ostrel::Vector2 to, float duration, Easer easer,
                                    std::function<void(ostrel::Vector2)> easeMethod, Action actionAfterEasing = {});

  // The position is applied only while the transform exists; the callback
  // runs even when it has been destroyed.
  static ostrel::Routine MoveTo(ostrel::Ref<ostrel::Transform> transform, ostrel::Vector3 target, float duration,
                                Easer easer, Action actionAfterEasing = {});
  static ostrel::Routine MoveTo(ostrel::Ref<ostrel::Transform> transform, ostrel::Vector3 target, float duration,
                                Easer ease, ParametersAction actionAfterEasing, std::vector<std::any> parameters);
  static ostrel::Routine MoveTo(ostrel::Ref<ostrel::Transform> transform, ostrel::Vector3 target, float duration);
  // Sets the start at once (when called), then moves back to the current position.
  static ostrel::Routine MoveFrom(ostrel::Ref<ostrel::Transform> transform, ostrel::Vector3 target, float duration,
                                  Easer ease = Linear);

  static ostrel::Routine ScaleTo(ostrel::Ref<ostrel::Transform> transform, ostrel::Vector3 target, float duration,
                                 Easer ease, Action actionAfterEasing = {});
  static ostrel::Routine ScaleTo(ostrel::Ref<ostrel::Transform> transform, ostrel::Vector3 target, float duration);
  static ostrel::Routine ScaleFrom(ostrel::Ref<ostrel::Transform> transform, ostrel::Vector3 target, float duration,
                                   Easer ease = Linear);

  // A canvas layout element's minimum width and height, and a rect
  // transform's size (set horizontal then vertical through the size-with-
  // current-anchors operation). A destroyed one ends the routine with an
  // error on its next step, as for the transform forms.
  static ostrel::Routine ScaleLayoutTo(ostrel::Ref<ostrel::canvas::LayoutElement> layoutElement, float minWidth,
                                       float minHeight, float duration, Easer ease, Action actionAfterEasing = {});
  static ostrel::Routine ScaleRectransformTo(ostrel::Ref<ostrel::canvas::RectTransform> rectTransform, float width,
                                             float height, float duration, Easer ease,
                                             Action actionAfterEasing = {});

  // Normalised linear interpolation with the eased fraction clamped to 0..1.
  static ostrel::Routine RotateTo(ostrel::Ref<ostrel::Transform> transform, ostrel::Quaternion target, float duration,
                                  Easer ease = Linear);
  static ostrel::Routine RotateFrom(ostrel::Ref<ostrel::Transform> transform, ostrel::Quaternion target,
                                    float duration, Easer ease = Linear);

  // Along the quadratic curve start - control - target.
  static ostrel::Routine CurveTo(ostrel::Ref<ostrel::Transform> transform, ostrel::Vector3 control,
                                 ostrel::Vector3 target, float duration, Easer ease = Linear);
  static ostrel::Routine CurveFrom(ostrel::Ref<ostrel::Transform> transform, ostrel::Vector3 control,
                                   ostrel::Vector3 start, float duration, Easer ease = Linear);

  // --- The same with an easing kind (turned into its easer by Ease::FromType) ---
  using EaseType = MOSK::Common::EaseType;
  static Easer FromType(EaseType type) { return Easer(MOSK::Common::Ease::FromType(type)); }
  static ostrel::Routine MoveTo(ostrel::Ref<ostrel::Transform> transform, ostrel::Vector3 target, float duration,
                                EaseType ease, Action actionAfterEasing = {}) {
    return MoveTo(transform, target, duration, FromType(ease), std::move(actionAfterEasing));
  }
  static ostrel::Routine MoveTo(ostrel::Ref<ostrel::Transform> transform, ostrel::Vector3 target, float duration,
                                EaseType ease, ParametersAction actionAfterEasing, std::vector<std::any> parameters) {
    return MoveTo(transform, target, duration, FromType(ease), std::move(actionAfterEasing), std::move(parameters));
  }
  static ostrel::Routine MoveFrom(ostrel::Ref<ostrel::Transform> transform, ostrel::Vector3 target, float duration,
                                  EaseType ease) {
    return MoveFrom(transform, target, duration, FromType(ease));
  }
  static ostrel::Routine ScaleTo(ostrel::Ref<ostrel::Transform> transform, ostrel::Vector3 target, float duration,
                                 EaseType ease, Action actionAfterEasing = {}) {
    return ScaleTo(transform, target, duration, FromType(ease), std::move(actionAfterEasing));
  }
  static ostrel::Routine ScaleFrom(ostrel::Ref<ostrel::Transform> transform, ostrel::Vector3 target, float duration,
                                   EaseType ease) {
    return ScaleFrom(transform, target, duration, FromType(ease));
  }
  static ostrel::Routine RotateTo(ostrel::Ref<ostrel::Transform> transform, ostrel::Quaternion target, float duration,
                                  EaseType ease) {
    return RotateTo(transform, target, duration, FromType(ease));
  }
  static ostrel::Routine RotateFrom(ostrel::Ref<ostrel::Transform> transform, ostrel::Quaternion target,
                                    float duration, EaseType ease) {
    return RotateFrom(transform, target, duration, FromType(ease));
  }
  static ostrel::Routine CurveTo(ostrel::Ref<ostrel::Transform> transform, ostrel::Vector3 control,
                                 ostrel::Vector3 target, float duration, EaseType ease) {
    return CurveTo(transform, control, target, duration, FromType(ease));
  }
  static ostrel::Routine CurveFrom(ostrel::Ref<ostrel::Transform> transform, ostrel::Vector3 control,
                                   ostrel::Vector3 start, float duration, EaseType ease) {
    return CurveFrom(transform, control, start, duration, FromType(ease));
  }

  // --- Other routines ----------------------------------------------------------
  // Random offsets (the engine's shared generator) around the starting
  // position; the position is exactly the start afterwards.
  static ostrel::Routine Shake(ostrel::Ref<ostrel::Transform> transform, ostrel::Vector3 amount, float duration);
  static ostrel::Routine Shake(ostrel::Ref<ostrel::Transform> transform, float amount, float duration);
  static ostrel::Routine Wait(float duration);
  static ostrel::Routine WaitUntil(std::function<bool()> predicate);

  // --- Periodic values (scaled time since start) -------------------------------------
  // A duration of 0 or less gives `from` (no period to divide by).
  static float Loop(float duration, float from, float to, float offsetPercent = 0.0f);
  static ostrel::Vector3 Loop(float duration, ostrel::Vector3 from, ostrel::Vector3 to, float offsetPercent = 0.0f);
  static ostrel::Quaternion Loop(float duration, ostrel::Quaternion from, ostrel::Quaternion to,
                                 float offsetPercent = 0.0f);
  static float Wave(float duration, float from, float to, float offsetPercent = 0.0f);
  static ostrel::Vector3 Wave(float duration, ostrel::Vector3 from, ostrel::Vector3 to, float offsetPercent = 0.0f);
  static ostrel::Quaternion Wave(float duration, ostrel::Quaternion from, ostrel::Quaternion to,
                                 float offsetPercent = 0.0f);

  // The same functions at an explicit clock value T (seconds).
  static float LoopAt(float time, float duration, float from, float to, float offsetPercent = 0.0f);
  static float WaveAt(float time, float duration, float from, float to, float offsetPercent = 0.0f);
};

}  // namespace KelvaneNet::Utils
