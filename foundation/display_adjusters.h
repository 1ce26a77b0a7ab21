#pragma once
// Components that adapt layouts to the screen's shape and orientation.
//
// They act on the UI canvas's aspect-ratio fitter and layout rectangle
// through the two small interfaces below, which the canvas components
// implement (or adapt) when they are placed on the same object.

#include "platform/engine/core/component.h"
#include "platform/engine/core/event.h"
#include "platform/engine/core/object.h"
#include "platform/engine/core/transform.h"
#include "platform/engine/math/vector.h"

namespace MOSK::Common {

// The UI canvas's aspect-ratio fitter, as these components use it.
class IAspectRatioFitter {
 public:
  virtual ~IAspectRatioFitter() = default;
  virtual float aspectRatio() const = 0;
  virtual void SetAspectRatio(float ratio) = 0;
};

// A layout rectangle: anchors as fractions of the parent, offsets in units.
class ILayoutRectangle {
 public:
  virtual ~ILayoutRectangle() = default;
  virtual ostrel::Vector2 anchorMin() const = 0;
  virtual ostrel::Vector2 anchorMax() const = 0;
  virtual void SetAnchorMin(const ostrel::Vector2& v) = 0;
  virtual void SetAnchorMax(const ostrel::Vector2& v) = 0;
  virtual ostrel::Vector2 offsetMin() const = 0;
  virtual ostrel::Vector2 offsetMax() const = 0;
  virtual void SetOffsetMin(const ostrel::Vector2& v) = 0;
  virtual void SetOffsetMax(const ostrel::Vector2& v) = 0;
};

// Keeps the fitter's ratio at the screen's width / height times an
// adjuster (its reciprocal in portrait). An adjuster of 0 turns it off.
class AspectRatioAdjuster : public ostrel::Behaviour {
 public:
  float _customAdjuster = 1.0f;

  static bool IsPortrait();

  void Awake() override;
  void Update() override;

  float ratio() const { return _ratio; }

 private:
  float _ratio = 0.0f;
  ostrel::Ref<ostrel::Component> _aspectRatioFitter;
};

// Sets the portrait or the landscape anchors on the first frame and again
// only when the orientation changes, keeping the offsets it found.
class OrientationAdjuster : public ostrel::Behaviour {
 public:
  ostrel::Vector2 _portraitMinAnchor{0.0f, 0.0f};
  ostrel::Vector2 _portraitMaxAnchor{1.0f, 1.0f};
  ostrel::Vector2 _landscapeMinAnchor{0.0f, 0.0f};
  ostrel::Vector2 _landscapeMaxAnchor{1.0f, 1.0f};

  void Awake() override;
  void Update() override;

  // Anchor changes made so far (tests and diagnostics).
  int applyCount() const { return _applyCount; }

 private:
  void Apply(bool portrait, const ostrel::Vector2& minAnchor, const ostrel::Vector2& maxAnchor);

  ostrel::Ref<ostrel::Component> _rectTransform;
  ostrel::Vector2 _initOffsetMin;
  ostrel::Vector2 _initOffsetMax;
  bool _isPortrait = false;
  bool _force = true;
  int _applyCount = 0;
};

// Kept for the scenes that carry it; it emulates nothing at run time.
class EmulateIosPortraitBar : public ostrel::Behaviour {
 public:
  float _barHeight = 28.0f;

  void Awake() override;
  void Update() override {}

 private:
  // Unused: would lower the top edge by the bar's height in portrait.
  void _UpdateUI();

  ostrel::Ref<ostrel::Component> _rectTransform;
  bool _isPortrait = false;
  bool _force = true;
  ostrel::Vector2 _initOffsetMin;
  ostrel::Vector2 _initOffsetMax;
};

// Records its transform's scale and listens to a responsive pop-up's "update
// finished" event; matching the scale itself is not done.
class MatchScale : public ostrel::Behaviour {
 public:
  // The pop-up's event, when there is one (set before the component wakes).
  ostrel::Event<>* _srcPopupUpdateFinished = nullptr;

  void Awake() override;
  void OnApplicationQuit() override;
  void UpdateScale() {}

 private:
  ostrel::Ref<ostrel::Transform> _transform;
  ostrel::Vector3 _srcTransformScale = ostrel::Vector3::one;
  ostrel::Vector3 _transformInitScale = ostrel::Vector3::one;
  int _subscription = 0;
};

// Authoring values for particle effects; nothing at run time.
class ParticleScaler : public ostrel::Behaviour {
 public:
  float particleScale = 1.0f;
  bool alsoScaleGameobject = true;
};

// Marks a field read-only in the authoring tool; no effect at run time.
struct InspectorReadonlyAttribute {
  bool CanEditInEditMode = false;
};

}  // namespace MOSK::Common
