#pragma once
// Slides a button, title or panel in and out along a fixed offset. The
// element records its place when it wakes (or when RecordPlace is called)
// and every slide-in and slide-out is measured from that place, so a slide
// that was stopped halfway never shifts the ones after it.

#include "platform/engine/core/component.h"
#include "platform/engine/core/game_object.h"
#include "platform/engine/core/routine.h"
#include "platform/engine/math/vector.h"

namespace MOSK::VARN {

class SlidingElement : public ostrel::Behaviour {
 public:
  // Hidden whenever the element slides in; optional.
  ostrel::Ref<ostrel::GameObject> SpriteEmbellishment;

  static constexpr float kShortDuration = 0.35f;
  static constexpr float kFartherDuration = 0.7f;

  // The progress curve of a slide: t, smoothed (smootherstep) and/or squared (after smoothing).
  static float SlideProgress(float t, bool smooth, bool accelerating);

  // From the current local position to current + direction.
  ostrel::Routine SlideElement(ostrel::Vector3 direction, float duration, bool smooth, bool accelerating);
  // Active, embellishment hidden, from place - direction back to the place.
  ostrel::Routine SlidingInAnimation(ostrel::Vector3 direction, bool farther);
  // To place + direction, then inactive and back at the place.
  ostrel::Routine SlidingOutAnimation(ostrel::Vector3 direction, bool farther);
  ostrel::Routine SlideButtonFromLeft(bool forward, bool farther);
  ostrel::Routine SlideButtonFromRight(bool forward);
  ostrel::Routine SlideButtonFromBottom(bool forward);
  ostrel::Routine SlideTitleFromTop(bool forward);
  // Leave the element displaced and active; the user resets the position.
  ostrel::Routine CoroutineSlideOut(bool towardsLeft, bool accelerating);
  ostrel::Routine CoroutineSlideOutTop();

  // The place the slides are measured from.
  ostrel::Vector3 Place() const { return place_; }
  void RecordPlace();
  // Back at the place, at once.
  void ResetToPlace();

 protected:
  void Awake() override;

 private:
  ostrel::Routine SlideBetween(ostrel::Vector3 from, ostrel::Vector3 to, float duration, bool smooth,
                               bool accelerating);
  ostrel::Vector3 place_{};
  bool placeRecorded_ = false;
};

}  // namespace MOSK::VARN
