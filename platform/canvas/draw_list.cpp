#include "platform/canvas/draw_list.h"

#include <algorithm>

#include "platform/canvas/canvas.h"
#include "platform/canvas/graphic.h"
#include "platform/engine/camera.h"
#include "platform/engine/game_object.h"
#include "platform/engine/transform.h"

namespace ostrel::canvas {

namespace {

struct WalkState {
  float alpha = 1.0f;
  bool clipped = false;
  Rect clip;
};

Rect Intersect(const Rect& a, const Rect& b) {
  const float x0 = std::max(a.xMin(), b.xMin()), y0 = std::max(a.yMin(), b.yMin());
  const float x1 = std::min(a.xMax(), b.xMax()), y1 = std::min(a.yMax(), b.yMax());
  return Rect::MinMaxRect(x0, y0, std::max(x0, x1), std::max(y0, y1));
}

bool Overlaps(const Rect& clip, const std::array<Vector3, 4>& c) {
  float x0 = c[0].x, x1 = c[0].x, y0 = c[0].y, y1 = c[0].y;
  for (const Vector3& p : c) {
    x0 = std::min(x0, p.x);
    x1 = std::max(x1, p.x);
    y0 = std::min(y0, p.y);
    y1 = std::max(y1, p.y);
  }
  return x1 > clip.xMin() && x0 < clip.xMax() && y1 > clip.yMin() && y0 < clip.yMax();
}

void Walk(GameObject* go, const Canvas& root, WalkState state, std::vector<DrawItem>& out) {
  if (!go->activeInHierarchy()) return;
  if (auto* c = go->GetComponent<Canvas>(); c != nullptr && c != &root && !c->enabled()) return;
  for (CanvasGroup* g : go->GetComponents<CanvasGroup>()) {
    if (!g->enabled()) continue;
    state.alpha = g->ignoreParentGroups ? g->alpha : state.alpha * g->alpha;
  }
  Mask* mask = go->GetComponent<Mask>();
  if (mask != nullptr && !mask->enabled()) mask = nullptr;
  for (Graphic* g : go->GetComponents<Graphic>()) {
    if (!g->enabled()) continue;
    if (mask != nullptr && !mask->showMaskGraphic) continue;
    if (const auto* cr = go->GetComponent<CanvasRenderer>(); cr != nullptr && cr->cull()) continue;
    DrawItem item;
    item.graphic = g;
    item.canvas = const_cast<Canvas*>(&root);
    item.renderMode = root.renderMode();
    item.camera = root.renderMode() == RenderMode::ScreenSpaceOverlay ? nullptr : root.worldCamera();
    item.sortingOrder = root.sortingOrder();
    item.corners = g->rectTransform()->GetWorldCorners();
    Color c = g->color() * g->tint();
    c.a *= state.alpha;
    item.color = c;
    item.clipped = state.clipped;
    item.clipRect = state.clip;
    if (state.clipped && !Overlaps(state.clip, item.corners)) continue;
    if (item.color.a <= 0.0f) continue;
    g->Populate(item);
    out.push_back(std::move(item));
  }
  if (mask != nullptr) {
    const Rect r = mask->ClipRect();
    state.clip = state.clipped ? Intersect(state.clip, r) : r;
    state.clipped = true;
  }
  for (Transform* child : go->transform()->children()) Walk(child->gameObject(), root, state, out);
}

}  // namespace

std::vector<DrawItem> CanvasDrawList::Build(const Canvas& rootCanvas) {
  std::vector<DrawItem> out;
  if (rootCanvas.isActiveAndEnabled()) Walk(rootCanvas.gameObject(), rootCanvas, WalkState{}, out);
  return out;
}

std::vector<DrawItem> CanvasDrawList::Build() {
  CanvasUpdate::Run();
  std::vector<DrawItem> out;
  for (Canvas* c : Canvas::RootCanvases()) {
    std::vector<DrawItem> items = Build(*c);
    std::move(items.begin(), items.end(), std::back_inserter(out));
  }
  return out;
}

void CanvasDrawList::Visit(const std::function<void(const DrawItem&)>& draw) {
  for (const DrawItem& item : Build()) draw(item);
}

}  // namespace ostrel::canvas
