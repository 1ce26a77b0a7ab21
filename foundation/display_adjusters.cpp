/*
 * Components that adapt an aspect ratio, a rectangle or a scale to the screen or to a popup. Awake
 * finds the needed component on the same object and records its starting values; later updates
 * work from those, so Awake has to run first. If the component is not there, no layout value is
 * written.
 */
#include "foundation/display_adjusters.h"

#include "foundation/ui_tools.h"
#include "platform/engine/core/game_object.h"
#include "platform/engine/world/screen.h"

namespace MOSK::Common {

namespace {
template <typename I>
I* As(const ostrel::Ref<ostrel::Component>& c) {
  // Gives null for an empty reference as well as for a component of another type, so callers need
  // just one check.
  return dynamic_cast<I*>(c.get());
}
template <typename I>
ostrel::Component* FindOn(ostrel::GameObject* go) {
  return dynamic_cast<ostrel::Component*>(go->GetComponent<I>());
}
}  // namespace

bool AspectRatioAdjuster::IsPortrait() { return UITools::IsPortrait(); }

void AspectRatioAdjuster::Awake() { _aspectRatioFitter = FindOn<IAspectRatioFitter>(gameObject()); }

void AspectRatioAdjuster::Update() {
  // Zero turns the adjuster off, which also protects the division below. In portrait the factor is
  // inverted: 1.25 becomes 0.8.
  if (_customAdjuster == 0.0f) return;
  const float adjuster = IsPortrait() ? 1.0f / _customAdjuster : _customAdjuster;
  _ratio = static_cast<float>(ostrel::Screen::width()) / static_cast<float>(ostrel::Screen::height()) * adjuster;
  if (auto* fitter = As<IAspectRatioFitter>(_aspectRatioFitter))
    if (fitter->aspectRatio() != _ratio) fitter->SetAspectRatio(_ratio);
}

void OrientationAdjuster::Awake() {
  _rectTransform = FindOn<ILayoutRectangle>(gameObject());
  if (auto* rect = As<ILayoutRectangle>(_rectTransform)) {
    _initOffsetMin = rect->offsetMin();
    _initOffsetMax = rect->offsetMax();
  }
  _force = true;
}

void OrientationAdjuster::Update() {
  const bool portrait = UITools::IsPortrait();
  if (portrait) {
    // _force makes the first update apply the anchors whatever _isPortrait starts as; after that
    // only a change of orientation does.
    if (_force || !_isPortrait) Apply(true, _portraitMinAnchor, _portraitMaxAnchor);
  } else if (_force || _isPortrait) {
    Apply(false, _landscapeMinAnchor, _landscapeMaxAnchor);
  }
}

void OrientationAdjuster::Apply(bool portrait, const ostrel::Vector2& minAnchor, const ostrel::Vector2& maxAnchor) {
  if (auto* rect = As<ILayoutRectangle>(_rectTransform)) {
    rect->SetAnchorMin(minAnchor);
    rect->SetAnchorMax(maxAnchor);
    rect->SetOffsetMin(_initOffsetMin);
    rect->SetOffsetMax(_initOffsetMax);
  }
  // Recorded even without a rectangle, so Apply is not repeated on every update.
  _isPortrait = portrait;
  _force = false;
  ++_applyCount;
}

void EmulateIosPortraitBar::Awake() {
  _rectTransform = FindOn<ILayoutRectangle>(gameObject());
  if (auto* rect = As<ILayoutRectangle>(_rectTransform)) {
    _initOffsetMin = rect->offsetMin();
    _initOffsetMax = rect->offsetMax();
  }
  _force = true;
}

void EmulateIosPortraitBar::_UpdateUI() {
  auto* rect = As<ILayoutRectangle>(_rectTransform);
  if (rect == nullptr) return;
  _isPortrait = UITools::IsPortrait();
  // Subtracts from the offset saved in Awake and not from the current one, so repeated calls do
  // not add up.
  rect->SetOffsetMax(_isPortrait ? _initOffsetMax - ostrel::Vector2(0.0f, _barHeight) : _initOffsetMax);
  _force = false;
}

void MatchScale::Awake() {
  _transform = transform();
  _transformInitScale = transform()->localScale();
  if (_srcPopupUpdateFinished != nullptr)
    _subscription = _srcPopupUpdateFinished->Add([self = ostrel::Ref<MatchScale>(this)] {
      // The handler may be called after this component is gone, hence the check of the reference.
      if (self) self->UpdateScale();
    });
}

void MatchScale::OnApplicationQuit() {
  // A subscription of 0 means none, so a second call does nothing.
  if (_srcPopupUpdateFinished != nullptr && _subscription != 0) _srcPopupUpdateFinished->Remove(_subscription);
  _subscription = 0;
}

}  // namespace MOSK::Common
