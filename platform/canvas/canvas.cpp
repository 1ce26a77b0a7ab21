/*
 * Keeps screen-space root canvases matched to the screen and combines the settings of canvas
 * groups. Enabled canvases and scalers enter a shared registry, and the first of them installs the
 * Draw hook that calls CanvasUpdate::Run. In each run a scaler computes a factor and passes it to
 * its canvas, the canvas writes its rect from that factor and its pixel rectangle, and dirty
 * layouts are rebuilt last. Setters apply their change at once instead of waiting for the next
 * run.
 */
#include "platform/canvas/canvas.h"

#include <algorithm>
#include <cmath>

#include "platform/canvas/canvas_parts.h"
#include "platform/canvas/layout.h"
#include "platform/engine/world/camera.h"
#include "platform/engine/core/debug.h"
#include "platform/engine/core/frame_hooks.h"
#include "platform/engine/core/game_object.h"
#include "platform/engine/world/screen.h"
#include "platform/engine/core/transform.h"

namespace ostrel::canvas {

namespace {
struct Registry {
  std::vector<Ref<Canvas>> canvases;
  std::vector<Ref<CanvasScaler>> scalers;
  int hook = 0;
};
Registry& Reg() {
  static Registry r;
  return r;
}
// Drops references that have become null and, when given, the entry for remove, so one call serves
// both cleanup and unregistering.
template <typename T>
void Prune(std::vector<Ref<T>>& list, const T* remove = nullptr) {
  list.erase(std::remove_if(list.begin(), list.end(), [remove](const Ref<T>& r) { return !r || r.get() == remove; }),
             list.end());
}
}  // namespace

namespace detail {
void EnsureCanvasHook() {
  Registry& r = Reg();
  // Zero means the hook is not installed yet; later calls leave the existing one in place.
  if (r.hook == 0) r.hook = FrameHooks::Add(FramePhase::Draw, [] { CanvasUpdate::Run(); });
}
}  // namespace detail

void CanvasUpdate::Run() {
  Registry& r = Reg();
  Prune(r.scalers);
  Prune(r.canvases);
  // The passes walk copies because OnEnable and OnDisable edit the registry lists. Scalers go
  // first, since their factor decides the root rects that the layout then builds on.
  const auto scalers = r.scalers;
  for (const Ref<CanvasScaler>& s : scalers)
    if (s && s->isActiveAndEnabled()) s->Handle();
  const auto canvases = r.canvases;
  for (const Ref<Canvas>& c : canvases)
    if (c && c->isActiveAndEnabled()) c->UpdateRootRect();
  LayoutRebuilder::RebuildDirty();
}

// --- Canvas ------------------------------------------------------------------

void Canvas::SetRenderMode(RenderMode mode) {
  render_mode_ = mode;
  UpdateRootRect();
}
void Canvas::SetWorldCamera(Camera* camera) {
  world_camera_ = camera;
  UpdateRootRect();
}
void Canvas::SetScaleFactor(float factor) {
  // Written as a negated comparison so that NaN is refused too. The factor is a divisor in
  // UpdateRootRect, so zero must not get in.
  if (!(factor > 0.0f) || !std::isfinite(factor)) {
    Debug::LogError("Canvas scale factor must be a positive number");
    return;
  }
  scale_factor_ = factor;
  UpdateRootRect();
}

Canvas* Canvas::Nearest(const GameObject* go) {
  for (const Transform* t = go ? go->transform() : nullptr; t != nullptr; t = t->parent())
    if (auto* c = t->gameObject()->GetComponent<Canvas>()) return c;
  return nullptr;
}

bool Canvas::isRootCanvas() const {
  const Transform* p = transform()->parent();
  return p == nullptr || Nearest(p->gameObject()) == nullptr;
}

Canvas* Canvas::rootCanvas() const {
  Canvas* root = const_cast<Canvas*>(this);
  // Climbs to the top without stopping, so the highest canvas wins: for nested canvases A over B
  // over C, all three give A.
  for (const Transform* t = transform()->parent(); t != nullptr; t = t->parent())
    if (auto* c = t->gameObject()->GetComponent<Canvas>()) root = c;
  return root;
}

Camera* Canvas::eventCamera() const {
  // The root's mode and camera decide; those set on a nested canvas have no effect here.
  const Canvas* root = rootCanvas();
  switch (root->render_mode_) {
    case RenderMode::ScreenSpaceOverlay: return nullptr;
    case RenderMode::ScreenSpaceCamera: return nullptr;  // camera canvases map the camera's pixels directly
    case RenderMode::WorldSpace: return root->world_camera_ ? root->world_camera_.get() : Camera::main();
  }
  return nullptr;
}

Rect Canvas::pixelRect() const {
  if (render_mode_ == RenderMode::ScreenSpaceCamera && world_camera_) return world_camera_->pixelRect();
  return Rect(0.0f, 0.0f, static_cast<float>(Screen::width()), static_cast<float>(Screen::height()));
}

void Canvas::UpdateRootRect() {
  if (gameObject() == nullptr || render_mode_ == RenderMode::WorldSpace || !isRootCanvas()) return;
  const Rect pixels = pixelRect();
  // Skips the writes when neither the pixels nor the factor changed, which makes a repeated run in
  // a frame cheap.
  if (pixels == driven_rect_ && scale_factor_ == driven_scale_ && GetComponent<RectTransform>() != nullptr) return;
  driven_rect_ = pixels;
  driven_scale_ = scale_factor_;
  RectTransform* rt = RectTransform::Of(gameObject());
  transform()->SetLocalScale(Vector3(scale_factor_, scale_factor_, scale_factor_));
  transform()->SetLocalRotation(Quaternion::identity);
  rt->SetPivot(Vector2(0.5f, 0.5f));
  rt->SetAnchors(Vector2::zero, Vector2::zero);
  rt->SetAnchoredPosition(pixels.center());
  // On a 1920x1080 screen with factor 2 the size becomes 960x540 and the centre (960, 540); the
  // local scale of 2 brings it back to 1920x1080 pixels.
  rt->SetSizeDelta(Vector2(pixels.width / scale_factor_, pixels.height / scale_factor_));
}

void Canvas::OnEnable() {
  Registry& r = Reg();
  // Removing itself first prevents a double entry and moves a re-enabled canvas to the end, which
  // gives the tie order in RootCanvases.
  Prune(r.canvases, this);
  r.canvases.emplace_back(this);
  detail::EnsureCanvasHook();
  // SetScaleFactor accepts only positive factors, so -1 never matches and the rect is written
  // again on enabling.
  driven_scale_ = -1.0f;
  UpdateRootRect();
}

void Canvas::OnDisable() { Prune(Reg().canvases, this); }

std::vector<Canvas*> Canvas::RootCanvases() {
  Registry& r = Reg();
  Prune(r.canvases);
  std::vector<Canvas*> out;
  for (const Ref<Canvas>& c : r.canvases)
    if (c->isActiveAndEnabled() && c->isRootCanvas()) out.push_back(c.get());
  std::stable_sort(out.begin(), out.end(),
                   [](const Canvas* a, const Canvas* b) { return a->sortingOrder() < b->sortingOrder(); });
  return out;
}

// --- CanvasScaler ------------------------------------------------------------

void CanvasScaler::Dirty() {
  // Clears the applied state so that Handle does not return early. A disabled scaler only keeps
  // the new setting; OnEnable applies it.
  applied_version_ = -1;
  if (isActiveAndEnabled()) Handle();
}
void CanvasScaler::SetUiScaleMode(ScaleMode mode) {
  scale_mode_ = mode;
  Dirty();
}
void CanvasScaler::SetScaleFactor(float factor) {
  // With this argument order std::max also turns NaN into 0.01.
  scale_factor_ = std::max(0.01f, factor);
  Dirty();
}
void CanvasScaler::SetReferenceResolution(const Vector2& r) {
  // A zero or negative reference would divide by zero; keep the old one.
  if (!(r.x > 0.0f && r.y > 0.0f)) {
    Debug::LogError("CanvasScaler reference resolution must be positive");
    return;
  }
  reference_ = r;
  Dirty();
}
void CanvasScaler::SetScreenMatchMode(ScreenMatchMode mode) {
  match_mode_ = mode;
  Dirty();
}
void CanvasScaler::SetMatchWidthOrHeight(float match) {
  match_ = std::clamp(match, 0.0f, 1.0f);
  Dirty();
}

float CanvasScaler::ComputeScale(const Vector2& screen) const {
  if (scale_mode_ == ScaleMode::ConstantPixelSize) return scale_factor_;
  if (!(screen.x > 0.0f && screen.y > 0.0f)) return 1.0f;
  // With a reference of 800x600 and a screen of 1600x600 the ratios are 2 and 1. Expand takes 1,
  // for a canvas of 1600x600 that is never below the reference; Shrink takes 2, for 800x300 that
  // is never above it.
  const float rw = screen.x / reference_.x, rh = screen.y / reference_.y;
  switch (match_mode_) {
    case ScreenMatchMode::MatchWidthOrHeight: {
      // Blending logarithms treats doubling and halving as equal steps: ratios 2 and 0.5 at match
      // 0.5 give 1, where a plain average would give 1.25.
      const float logW = std::log2(rw), logH = std::log2(rh);
      return std::pow(2.0f, logW + (logH - logW) * match_);
    }
    case ScreenMatchMode::Expand: return std::min(rw, rh);
    case ScreenMatchMode::Shrink: return std::max(rw, rh);
  }
  return 1.0f;
}

void CanvasScaler::Handle() {
  Canvas* canvas = GetComponent<Canvas>();
  if (canvas == nullptr || !canvas->isRootCanvas() || canvas->renderMode() == RenderMode::WorldSpace) return;
  const Rect pixels = canvas->pixelRect();
  const Vector2 size = pixels.size();
  // The size is compared as well as the screen version, because a camera canvas takes its pixels
  // from the camera's rectangle.
  if (applied_version_ == Screen::sizeVersion() && size == applied_size_) return;
  applied_version_ = Screen::sizeVersion();
  applied_size_ = size;
  const float scale = ComputeScale(size);
  if (scale > 0.0f && std::isfinite(scale)) canvas->SetScaleFactor(scale);
}

void CanvasScaler::OnEnable() {
  Registry& r = Reg();
  Prune(r.scalers, this);
  r.scalers.emplace_back(this);
  detail::EnsureCanvasHook();
  applied_version_ = -1;
  Handle();
}

void CanvasScaler::OnDisable() {
  Prune(Reg().scalers, this);
  // Returns the canvas to one unit per pixel, so the last computed factor does not outlive the
  // scaler.
  if (Canvas* canvas = GetComponent<Canvas>()) canvas->SetScaleFactor(1.0f);
}

// --- CanvasGroup -------------------------------------------------------------

CanvasGroup::Combined CanvasGroup::Of(const GameObject* go) {
  Combined c;
  // Returns true when the climb must stop. The group that ignores its parents still counts itself,
  // and so do the others on its object: alpha 0.5 under 0.8 gives 0.4, or 0.5 if the inner group
  // ignores parents. A disabled group is skipped along with its ignore flag.
  auto apply = [&c](const std::vector<CanvasGroup*>& groups) {
    bool stop = false;
    for (CanvasGroup* g : groups) {
      if (!g->enabled()) continue;
      c.alpha *= g->alpha;
      c.interactable = c.interactable && g->interactable;
      c.blocksRaycasts = c.blocksRaycasts && g->blocksRaycasts;
      if (g->ignoreParentGroups) stop = true;
    }
    return stop;
  };
  const Transform* t = go ? go->transform() : nullptr;
  // Along the rect chain the groups are already looked up.
  const RectTransform* rt = go ? go->GetComponent<RectTransform>() : nullptr;
  while (rt != nullptr) {
    if (apply(rt->parts().canvasGroups)) return c;
    // Keeps t one step above the last rect handled, so the plain transform loop continues from
    // there without counting an object twice.
    t = rt->transform()->parent();
    rt = rt->parentRectTransform();
  }
  for (; t != nullptr; t = t->parent())
    if (apply(t->gameObject()->GetComponents<CanvasGroup>())) break;
  return c;
}

}  // namespace ostrel::canvas
