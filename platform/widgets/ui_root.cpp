/*
 * Keeps a UI tree's scale in step with the screen. activeHeight picks the design height for the
 * current screen, pixelSizeAdjustment divides it by the screen's pixel height, and UpdateScale
 * sets the inverse as the transform's scale. Update repeats this when the screen's size version
 * changes. Roots enter a shared registry in OnEnable and leave it in OnDisable, and list() reads
 * it after dropping dead references.
 */
#include "platform/widgets/ui_root.h"

#include <algorithm>

#include "platform/engine/core/game_object.h"
#include "platform/engine/math/mathf.h"
#include "platform/engine/world/screen.h"
#include "platform/engine/core/transform.h"

namespace ostrel::ui {

namespace {
std::vector<Ref<UIRoot>>& Registry() {
  static std::vector<Ref<UIRoot>> roots;
  return roots;
}
}  // namespace

int UIRoot::activeHeight() const {
  const int sw = Screen::width(), sh = Screen::height();
  if (sh <= 0 || sw <= 0) return manualHeight > 0 ? manualHeight : 1;
  if (scalingStyle == Scaling::Flexible || scalingStyle == Scaling::ConstrainedOnMobiles) {
    // The desktop keeps pixels 1:1 within the limits.
    return Mathf::Clamp(sh, std::max(1, minimumHeight), std::max(minimumHeight, maximumHeight));
  }
  const float aspect = static_cast<float>(sw) / static_cast<float>(sh);
  const float designAspect = manualHeight > 0 ? static_cast<float>(manualWidth) / manualHeight : aspect;
  int h = manualHeight;
  if (fitWidth && fitHeight) {
    // A screen narrower than the design keeps the width and gains height: a 1280 x 720 design on
    // 1024 x 768 gives 1280 / 1.333 = 960. A wider screen keeps manualHeight.
    if (aspect < designAspect) h = Mathf::RoundToInt(static_cast<float>(manualWidth) / aspect);
  } else if (fitWidth) {
    h = Mathf::RoundToInt(static_cast<float>(manualWidth) / aspect);
  }
  return std::max(1, h);
}

float UIRoot::GetPixelSizeAdjustment(int screenHeight) const {
  if (screenHeight <= 0) return 1.0f;
  return static_cast<float>(activeHeight()) / static_cast<float>(screenHeight);
}

float UIRoot::pixelSizeAdjustment() const { return GetPixelSizeAdjustment(Screen::height()); }

Vector2 UIRoot::localSize() const {
  const float adj = pixelSizeAdjustment();
  return {static_cast<float>(Screen::width()) * adj, static_cast<float>(Screen::height()) * adj};
}

void UIRoot::UpdateScale() {
  applied_screen_version_ = Screen::sizeVersion();
  const float adj = pixelSizeAdjustment();
  // A screen 1080 pixels high with an active height of 720 has adj 0.667, so the tree is scaled by
  // 1.5.
  const float s = adj > 0.0f ? 1.0f / adj : 1.0f;
  transform()->SetLocalScale(Vector3(s, s, s));
}

std::vector<UIRoot*> UIRoot::list() {
  auto& r = Registry();
  r.erase(std::remove_if(r.begin(), r.end(), [](const Ref<UIRoot>& p) { return !p; }), r.end());
  std::vector<UIRoot*> out;
  for (auto& p : r) out.push_back(p.get());
  return out;
}

UIRoot* UIRoot::Find(const Transform* t) {
  for (const Transform* p = t; p != nullptr; p = p->parent())
    if (UIRoot* r = p->gameObject()->GetComponent<UIRoot>()) return r;
  return nullptr;
}

void UIRoot::Awake() { UpdateScale(); }

void UIRoot::OnEnable() {
  // Called for its side effect of dropping dead references before the new one is added.
  list();
  Registry().emplace_back(this);
  UpdateScale();
}

void UIRoot::OnDisable() {
  auto& r = Registry();
  r.erase(std::remove_if(r.begin(), r.end(), [this](const Ref<UIRoot>& p) { return !p || p.get() == this; }),
          r.end());
}

void UIRoot::Update() {
  if (applied_screen_version_ != Screen::sizeVersion()) UpdateScale();
}

}  // namespace ostrel::ui
