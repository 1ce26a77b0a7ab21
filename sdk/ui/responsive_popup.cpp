/*
 * Lays a pop-up out for the current display mode and fades it, and sizes labels by the same mode.
 * Awake collects the canvas parts and keeps the scaler's original resolution, from which later
 * layouts are computed. Preference changes only mark the pop-up, and the next Update does the
 * layout, so several changes in one frame cost one pass. Labels have no such mark and resize
 * inside the notification. A pop-up without its canvas parts is flagged as broken and skips
 * subscription and layout.
 */
#include "sdk/ui/responsive_popup.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/core/game_object.h"
#include "platform/engine/core/time.h"
#include "platform/engine/world/screen.h"
#include "sdk/core/kelv_logger.h"

namespace KelvaneNet::UserInterface {

using ostrel::Vector2;
using Utils::KelvLogger;

namespace {
float Length(const Vector2& v) { return std::sqrt(v.x * v.x + v.y * v.y); }
}  // namespace

// A mode other than Big or Small takes the regular ratio, which matches how UpdateLayout picks its
// settings.
float ResponsivePopUp::Ratio() const {
  switch (CurrentDisplayMode()) {
    case DisplayMode::Big: return bigRatio;
    case DisplayMode::Small: return smallRatio;
    default: return regularRatio;
  }
}

void ResponsivePopUp::Awake() {
  ostrel::GameObject* go = gameObject();
  auto* canvas = go->GetComponent<ostrel::canvas::Canvas>();
  auto* scaler = go->GetComponent<ostrel::canvas::CanvasScaler>();
  if (canvas == nullptr || scaler == nullptr) {
    KelvLogger::Error(_kModuleName,
                      "ResponsivePopUp belongs on the root element of the pop-up, the one carrying the Canvas and "
                      "its CanvasScaler (" + go->name() + ")");
    _broken = true;
    go->SetActive(false);
    return;
  }
  _root = ostrel::canvas::RectTransform::Of(go);
  _canvasScaler = scaler;
  scaler->SetUiScaleMode(ostrel::canvas::CanvasScaler::ScaleMode::ScaleWithScreenSize);
  // Kept before the first layout overwrites the scaler's resolution. Without it each pass would
  // start from the previous result.
  _canvasScalerOriginalReferenceResolution = scaler->referenceResolution();
  if (auto* box = container.get()) {
    box->SetAnchors(Vector2(0.5f, 0.5f), Vector2(0.5f, 0.5f));
    box->SetAnchoredPosition(Vector2::zero);
    box->transform()->SetLocalPosition(ostrel::Vector3::zero);
  }
  if (fadeDisplay) _canvasGroup = go->GetComponent<ostrel::canvas::CanvasGroup>();
}

void ResponsivePopUp::OnEnable() {
  if (_broken) return;
  _subscription.Subscribe(PreferencesSubscription::Aspect | PreferencesSubscription::DisplayModeChange,
                          [this] { _needsUpdate = true; });
  // The layout runs at once, before the fade starts, so the pop-up does not show a frame with its
  // old size. It also picks up changes missed while disabled.
  _needsUpdate = true;
  UpdateLayout();
  if (autoFadeOnEnable) FadeIn();
}

void ResponsivePopUp::OnDisable() {
  if (!Foundation::CoreApplication::IsQuitting()) _subscription.Clear();
}

void ResponsivePopUp::Update() {
  if (_needsUpdate) UpdateLayout();
}

void ResponsivePopUp::UpdateLayout() {
  _needsUpdate = false;
  if (_broken) return;
  const DisplayMode mode = CurrentDisplayMode();
  const float ratio = Ratio();
  const ResponsiveSettings* settings = &regularSettings;
  if (mode == DisplayMode::Small) settings = &smallSettings;
  else if (mode == DisplayMode::Big) settings = &bigSettings;
  if (responsiveScope == ResponsiveScope::Global) settings = &globalSettings;

  // The limit vector that gives the smaller product supplies the factor k. With the default limits
  // (0, 1) both lengths are 1, so k is 1 on any screen and the ratio alone sets the scale.
  const float a = Length(_screenWidthLimits) * static_cast<float>(ostrel::Screen::width());
  const float b = Length(_screenHeightLimits) * static_cast<float>(ostrel::Screen::height());
  const float k = Length(a <= b ? _screenWidthLimits : _screenHeightLimits);

  const float m = std::max(_canvasScalerOriginalReferenceResolution.x, _canvasScalerOriginalReferenceResolution.y);
  ostrel::canvas::CanvasScaler* scaler = _canvasScaler.get();
  ostrel::canvas::RectTransform* box = container.get();
  using Match = ostrel::canvas::CanvasScaler::ScreenMatchMode;
  if (settings->strategy == ResponsiveStrategy::FillSpace) {
    if (scaler != nullptr) {
      scaler->SetScreenMatchMode(Match::Shrink);
      scaler->SetReferenceResolution(Vector2(m, m));
    }
    // The root's size is stretched until its longer side equals m: a 1000 x 500 root with m = 1920
    // gives a 1920 x 960 box. An empty root leaves the box as it is, which avoids a division by
    // zero.
    const Vector2 rootSize = _root ? _root->rect().size() : Vector2::zero;
    const float r = std::max(rootSize.x, rootSize.y);
    if (box != nullptr && r > 0.0f) box->SetSizeDelta(rootSize * (m / r));
  } else {
    const float sx = settings->size.x, sy = settings->size.y;
    if (scaler != nullptr && sx > 0.0f && sy > 0.0f) {
      scaler->SetScreenMatchMode(Match::Expand);
      // The reference takes the box's proportions with m as its longer side: for 600 x 300, q is 2
      // and the reference becomes 1920 x 960.
      const float q = sx / sy;
      scaler->SetReferenceResolution(sx < sy ? Vector2(m * q, m) : Vector2(m, m / q));
    }
    if (box != nullptr) box->SetSizeDelta(Vector2(sx, sy));
  }
  if (box != nullptr) box->transform()->SetLocalScale(ostrel::Vector3::one * (ratio * k));
  OnUpdateFinished.Invoke();
}

// The completion runs on the early exits too, inside the call, so callers such as a closing dialog
// can rely on it to continue.
void ResponsivePopUp::Fade(FadeType type, std::function<void()> completion) {
  if (!fadeDisplay) {
    if (completion) completion();
    return;
  }
  if (!_canvasGroup) {
    KelvLogger::Error(_kModuleName, "Fading needs a CanvasGroup on " + gameObject()->name());
    if (completion) completion();
    return;
  }
  if (!gameObject()->activeInHierarchy()) {
    // An inactive pop-up runs no routine: it ends where the fade would.
    _canvasGroup->alpha = type == FadeType::In ? 1.0f : 0.0f;
    if (completion) completion();
    return;
  }
  StartCoroutine(FadeRoutine(type, std::move(completion)));
}

ostrel::Routine ResponsivePopUp::FadeRoutine(FadeType type, std::function<void()> completion) {
  constexpr float kSpeed = 3.3333333f;  // 1 / fadeDuration
  ostrel::Ref<ostrel::canvas::CanvasGroup> group = _canvasGroup;
  // Each fade counts its own progress: two overlapping fades reading the one
  // shared alpha would undo each other's step every frame and never end.
  float alpha = type == FadeType::In ? 0.0f : 1.0f;
  if (group) group->alpha = alpha;
  for (;;) {
    const bool running = type == FadeType::In ? alpha < 1.0f : alpha > 0.0f;
    // The group may be destroyed during a wait, so it is tested again before each write.
    if (!running || !group) break;
    const float step = ostrel::Time::deltaTime() * kSpeed;
    // A 0.1 s frame moves alpha by about 0.333. The clamp makes the last step land exactly on 0 or
    // 1, which ends the loop.
    alpha = type == FadeType::In ? std::min(1.0f, alpha + step) : std::max(0.0f, alpha - step);
    group->alpha = alpha;
    co_await ostrel::NextFrame();
  }
  // Nothing of the pop-up is touched after this call, because the completion may destroy it.
  if (completion) completion();
}

// --- Responsive font -----------------------------------------------------------------

float ResponsiveFont::FontSizeForDisplayMode(DisplayMode mode) const {
  switch (mode) {
    case DisplayMode::Big: return bigFontSize;
    case DisplayMode::Small: return smallFontSize;
    default: return regularFontSize;
  }
}

void ResponsiveFont::Awake() { _text = GetComponent<ostrel::canvas::Text>(); }

void ResponsiveFont::OnEnable() {
  _subscription.Subscribe(PreferencesSubscription::DisplayModeChange, [this] { Apply(); });
  // Applied on every enable, since mode changes are not received while the label is disabled.
  Apply();
}

void ResponsiveFont::OnDisable() {
  if (!Foundation::CoreApplication::IsQuitting()) _subscription.Clear();
}

void ResponsiveFont::Apply() {
  if (!_text) _text = GetComponent<ostrel::canvas::Text>();
  // The label takes whole sizes, so the value is rounded to the nearest one. The event below is
  // raised even when there is no label.
  if (auto* text = _text.get()) text->SetFontSize(static_cast<int>(std::lround(FontSizeForDisplayMode(CurrentDisplayMode()))));
  OnFontIsResized.Invoke();
}

}  // namespace KelvaneNet::UserInterface
